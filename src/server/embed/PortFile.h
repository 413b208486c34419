#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace tessaro::server {

// "service.port" in the data directory: the loopback port the owner of the
// data directory's companion service listens on, as decimal digits and a
// line break, then the access key that service takes and a line break. The
// file is its owner's alone (0600): another user of the machine reaches the
// port but has no key. Only the lock holder writes it.

std::filesystem::path portFilePath(const std::filesystem::path& dataDirectory);

/// Replaces the port file whole (a temporary file of mode 0600 renamed over
/// it), so a reader sees the old file or the new one, never a part. False
/// when it could not be written.
bool writePortFile(const std::filesystem::path& dataDirectory, int port, const std::string& accessKey);

struct PortFileContents {
    int port = 0;
    std::string accessKey; ///< empty when the file names none
};

/// The port and key the file names; nothing when there is no file or it
/// holds no port.
std::optional<PortFileContents> readPortFileContents(const std::filesystem::path& dataDirectory);
/// The port alone.
std::optional<int> readPortFile(const std::filesystem::path& dataDirectory);

void removePortFile(const std::filesystem::path& dataDirectory);

} // namespace tessaro::server
