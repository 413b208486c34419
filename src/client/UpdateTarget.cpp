#include "client/UpdateTarget.h"

#include "util/text/AsciiText.h"

#include <array>
#include <cstdlib>
#include <string>
#include <system_error>

namespace tessaro::client {

namespace {

constexpr std::string_view ProgramSuffix = ".AppImage";

// The files of the program in its data directory and the names of its
// executables, which may share that directory in a portable install.
constexpr std::array<std::string_view, 7> OwnFiles{
    "Config.data", "Settings.ini", "提示音.mp3", "tessaro", "tessaro-cli", "tessaro-probe", "tessaro-service",
};

// The name of the running executable, whatever it was renamed to.
std::string runningExecutableName()
{
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string() : self.filename().string();
}

// The AppImage the program runs from, when it runs from one: its runtime
// names it in APPIMAGE.
std::string runningAppImageName()
{
    const char* path = std::getenv("APPIMAGE");
    return path == nullptr ? std::string() : std::filesystem::path(path).filename().string();
}

bool isPlainNameCharacter(char c)
{
    return util::isAsciiAlphanumeric(c) || c == '.' || c == '_' || c == '-';
}

} // namespace

bool isProgramDownload(std::string_view address)
{
    return address.find(ProgramSuffix) != std::string_view::npos;
}

std::optional<std::filesystem::path> updateTarget(const std::filesystem::path& directory, std::string_view fileName)
{
    if (fileName.size() <= ProgramSuffix.size() || fileName.front() == '.' || !fileName.ends_with(ProgramSuffix))
        return std::nullopt;
    for (const char c : fileName) {
        if (!isPlainNameCharacter(c))
            return std::nullopt;
    }
    for (std::string_view own : OwnFiles) {
        if (util::equalNoCase(fileName, own))
            return std::nullopt;
    }
    for (const std::string& running : {runningExecutableName(), runningAppImageName()}) {
        if (!running.empty() && util::equalNoCase(fileName, running))
            return std::nullopt;
    }
    return directory / std::filesystem::path(std::string(fileName));
}

} // namespace tessaro::client
