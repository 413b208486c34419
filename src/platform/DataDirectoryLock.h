#pragma once

#include "util/process/FileDescriptor.h"

#include <filesystem>
#include <optional>
#include <string_view>

namespace tessaro::platform {

/// An advisory lock on one role in a data directory, held while the owner
/// lives and let go by the system when the process ends, also when it is
/// killed. The window holds WindowRole for its whole run (one window per data
/// directory); whoever monitors holds MonitorRole (so one feed never alerts
/// twice from two programs on one data directory); the process that runs the
/// data directory's embedded service holds ServiceRole. flock belongs to the
/// open file, so a second take in the same process is refused as another
/// process's would be. Move-only.
class DataDirectoryLock {
public:
    /// The lock files' names in the data directory.
    static constexpr std::string_view WindowRole = ".tessaro-window.lock";
    static constexpr std::string_view MonitorRole = ".tessaro-monitor.lock";
    static constexpr std::string_view ServiceRole = "service.lock";

    /// Takes the lock without waiting; none when another process holds it or
    /// its file cannot be made.
    static std::optional<DataDirectoryLock> tryTake(const std::filesystem::path& dataDir, std::string_view role);

    /// Whether another process holds the lock now.
    static bool heldElsewhere(const std::filesystem::path& dataDir, std::string_view role);

private:
    explicit DataDirectoryLock(util::FileDescriptor fd) : fd_(std::move(fd)) {}
    util::FileDescriptor fd_;
};

} // namespace tessaro::platform
