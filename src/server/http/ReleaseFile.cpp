#include "server/http/ReleaseFile.h"

#include <algorithm>

namespace tessaro::server {

std::optional<std::filesystem::path> releaseFile(const std::filesystem::path& folder, std::string_view name)
{
    if (name.empty() || name.find('\0') != std::string_view::npos)
        return std::nullopt;
    std::error_code ec;
    const std::filesystem::path root = std::filesystem::canonical(folder, ec);
    if (ec)
        return std::nullopt;
    const std::filesystem::path file =
        std::filesystem::canonical(root / std::filesystem::path(name).relative_path(), ec);
    if (ec || !std::filesystem::is_regular_file(file, ec))
        return std::nullopt;
    // Inside means below the folder component by component, not a sibling
    // whose name merely begins with the folder's.
    const auto [rootEnd, fileAt] = std::mismatch(root.begin(), root.end(), file.begin(), file.end());
    if (rootEnd != root.end() || fileAt == file.end())
        return std::nullopt;
    return file;
}

} // namespace tessaro::server
