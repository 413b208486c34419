#pragma once

#include <filesystem>
#include <string_view>

namespace tessaro::platform {

/// Replaces the file at `target` with `bytes` so that at every moment the
/// file is either whole in its old form or whole in its new one: the bytes go
/// to a temporary file in the same folder, are flushed to the disk, and the
/// temporary file is then renamed over `target`. An existing file's
/// permissions are kept; a new file gets `mode` less the umask (the
/// temporary file has it from its creation, so the bytes are never readable
/// by more people than the finished file). On any failure the temporary file
/// is removed, the old file stays as it was, the result is false and errno
/// tells why.
bool writeFileAtomically(const std::filesystem::path& target, std::string_view bytes, unsigned mode = 0666);

/// Removes the temporary files that writeFileAtomically left beside `target`
/// when a save was interrupted (a kill, a power cut) and that are older than
/// a minute, so a save running now in another process keeps its own.
void removeStaleTemporaries(const std::filesystem::path& target);

} // namespace tessaro::platform
