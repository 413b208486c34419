#pragma once

#include <filesystem>
#include <optional>

namespace tessaro::server {

/// The lock that makes one process the owner of a data directory's
/// companion service: an exclusive flock on "service.lock" in the data
/// directory, held while the owner runs and released by the system when the
/// owner ends, however it ends. Move-only.
class DataDirectoryLock {
public:
    /// The lock, when no other holder has it; never waits.
    static std::optional<DataDirectoryLock> tryTake(const std::filesystem::path& dataDirectory);

    DataDirectoryLock(DataDirectoryLock&& other) noexcept;
    DataDirectoryLock& operator=(DataDirectoryLock&& other) noexcept;
    DataDirectoryLock(const DataDirectoryLock&) = delete;
    DataDirectoryLock& operator=(const DataDirectoryLock&) = delete;
    ~DataDirectoryLock();

private:
    explicit DataDirectoryLock(int fd) : fd_(fd) {}
    int fd_ = -1;
};

} // namespace tessaro::server
