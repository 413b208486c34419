#pragma once

#include <filesystem>
#include <optional>

namespace tessaro::server {

// "service.port" in the data directory: the loopback port the owner of the
// data directory's companion service listens on, as decimal digits and a
// line break. Only the lock holder writes it.

std::filesystem::path portFilePath(const std::filesystem::path& dataDirectory);

/// Replaces the port file whole (a temporary file of mode 0600 renamed over
/// it), so a reader sees the old file or the new one, never a part. False
/// when it could not be written.
bool writePortFile(const std::filesystem::path& dataDirectory, int port);

/// The port the file names; nothing when there is no file or it holds no
/// port.
std::optional<int> readPortFile(const std::filesystem::path& dataDirectory);

void removePortFile(const std::filesystem::path& dataDirectory);

} // namespace tessaro::server
