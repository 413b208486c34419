#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace tessaro::server {

/// The regular file the request path `name` (below "/releases/", decoded)
/// names inside `folder`, with every symbolic link resolved; nothing when
/// the file does not exist, is no regular file, or lies outside the folder
/// once resolved (a ".." or a link that points out of it).
std::optional<std::filesystem::path> releaseFile(const std::filesystem::path& folder, std::string_view name);

} // namespace tessaro::server
