#include "service/UpdateTarget.h"

#include <array>
#include <string>
#include <system_error>

namespace tessaro::service {

namespace {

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

} // namespace

bool isProgramDownload(std::string_view address)
{
    return address.find(".AppImage") != std::string_view::npos;
}

std::optional<std::filesystem::path> updateTarget(const std::filesystem::path& directory,
                                                  std::string_view fileName)
{
    if (fileName.empty() || fileName == "." || fileName == ".."
        || fileName.find_first_of(std::string_view("/\\\0", 3)) != std::string_view::npos)
        return std::nullopt;
    for (std::string_view own : OwnFiles) {
        if (fileName == own)
            return std::nullopt;
    }
    if (fileName == runningExecutableName())
        return std::nullopt;
    return directory / std::filesystem::path(std::string(fileName));
}

} // namespace tessaro::service
