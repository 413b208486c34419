#pragma once

#include <filesystem>
#include <string_view>

namespace tessaro::app {

/// Replaces the file at `target` with `bytes` so that at every moment the
/// file is either whole in its old form or whole in its new one: the bytes go
/// to a temporary file in the same folder, are flushed to the disk, and the
/// temporary file is then renamed over `target`. An existing file's
/// permissions are kept. On any failure the temporary file is removed, the
/// old file stays as it was, the result is false and errno tells why.
bool writeFileAtomically(const std::filesystem::path& target, std::string_view bytes);

} // namespace tessaro::app
