#include "platform/DataDirectory.h"

#include <cstdlib>
#include <pwd.h>
#include <system_error>
#include <unistd.h>

namespace tessaro::platform {

namespace {

std::string environment(const char* name)
{
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

bool isWritableDirectory(const std::filesystem::path& dir)
{
    std::error_code ec;
    return !dir.empty() && std::filesystem::is_directory(dir, ec) && ::access(dir.c_str(), W_OK | X_OK) == 0;
}

// An installed program (cmake --install, the Debian package) leaves this
// marker beside its shared files: its folder is the system's, never a
// portable install's, even where root may write to it. The programs users
// start sit in <prefix>/bin, the hidden browser in <prefix>/libexec/tessaro;
// both must find the same data folder, or the hidden browser would miss the
// user's settings.
bool isInstalledProgram(const std::filesystem::path& executableDir)
{
    if (executableDir.empty())
        return false;
    std::filesystem::path prefix = executableDir.parent_path();
    if (executableDir.filename() == "tessaro" && prefix.filename() == "libexec")
        prefix = prefix.parent_path();
    // The desktop package and the service's package each carry a marker.
    std::error_code ec;
    return std::filesystem::exists(prefix / "share" / "tessaro" / "installed", ec)
        || std::filesystem::exists(prefix / "share" / "tessaro-service" / "installed", ec);
}

std::filesystem::path ensureDirectory(std::filesystem::path dir)
{
    std::error_code ec;
    // A folder the program makes holds push keys: its owner's alone.
    if (std::filesystem::create_directories(dir, ec))
        std::filesystem::permissions(dir, std::filesystem::perms::owner_all, ec);
    return dir;
}

std::string homeFromPasswd()
{
    // getpwuid_r rather than getpwuid: the data directory may be asked for
    // from more than one thread.
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::string buffer(size > 0 ? static_cast<std::size_t>(size) : 16384, '\0');
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found || !found->pw_dir)
        return {};
    return found->pw_dir;
}

} // namespace

DataDirectoryInputs currentDataDirectoryInputs()
{
    DataDirectoryInputs inputs;
    inputs.tessaroHome = environment("TESSARO_HOME");
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec)
        inputs.executableDir = exe.parent_path();
    inputs.xdgDataHome = environment("XDG_DATA_HOME");
    inputs.home = environment("HOME");
    if (inputs.home.empty())
        inputs.home = homeFromPasswd();
    return inputs;
}

std::filesystem::path dataDirectory(const DataDirectoryInputs& inputs)
{
    if (!inputs.tessaroHome.empty())
        return ensureDirectory(inputs.tessaroHome);
    if (isWritableDirectory(inputs.executableDir) && !isInstalledProgram(inputs.executableDir))
        return inputs.executableDir;
    // A relative XDG_DATA_HOME is ignored, as the XDG base directory rules say.
    std::filesystem::path base = inputs.xdgDataHome;
    if (base.empty() || base.is_relative())
        base = std::filesystem::path(inputs.home) / ".local" / "share";
    return ensureDirectory(base / "tessaro");
}

std::filesystem::path dataDirectory()
{
    return dataDirectory(currentDataDirectoryInputs());
}

} // namespace tessaro::platform
