#pragma once

#include "server/store/ServiceStore.h"

#include <filesystem>
#include <memory>

namespace tessaro::server {

/// The store in one SQLite file, for one service process (other processes
/// may read it, as `tessaro-service status` does, and write it, one write
/// transaction at a time). The file is created readable by its owner only
/// (it holds push keys); it runs in WAL mode with full synchronous commits,
/// so a committed write survives a crash of the process or the machine.
/// Calls are serialised on one connection. The store's work is SqlStore's.
class SqliteStore {
public:
    SqliteStore() = delete;

    /// Opens or creates the database at `path` and brings its schema up to
    /// date.
    static StoreResult<std::unique_ptr<ServiceStore>> open(const std::filesystem::path& path);
};

} // namespace tessaro::server
