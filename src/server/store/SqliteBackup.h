#pragma once

#include <filesystem>
#include <string>

namespace tessaro::server {

/// Copies the SQLite store at `store` into `copy` with SQLite's online
/// backup, which reads a consistent state while a service keeps writing
/// (WAL). The copy is written beside its place and moved there when whole,
/// readable and writable by its owner only. Empty text on success, else why.
/// A missing store is an error; none is made.
std::string backupSqliteStore(const std::filesystem::path& store, const std::filesystem::path& copy);

/// Whether `file` is a store this service can open: a whole SQLite database
/// whose schema version is one this service knows. Empty text when it is,
/// else why not.
std::string checkSqliteStoreCopy(const std::filesystem::path& file);

/// Replaces the store at `store` by the copy in `copy` once
/// checkSqliteStoreCopy accepts it. The caller makes sure that no service
/// uses the store (the data directory's service lock). The old store's
/// journal files go with it, so none is replayed onto the copy.
std::string restoreSqliteStore(const std::filesystem::path& copy, const std::filesystem::path& store);

} // namespace tessaro::server
