#pragma once

#include "server/store/ServiceStore.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace tessaro::server {

/// The SQLite file the service uses in a data directory when no database is named.
inline constexpr std::string_view DefaultDatabaseFile = "service.db";

/// Whether a database setting names a PostgreSQL server (a postgresql:// or
/// postgres:// URL).
bool isPostgresUrl(std::string_view database);

/// Opens a store on a PostgreSQL server from its URL. Only a program that
/// links the PostgreSQL backend has one to give (PostgresStore::open).
using PostgresOpener = std::function<StoreResult<std::unique_ptr<ServiceStore>>(const std::string& url)>;

/// Opens the store a database setting names: a PostgreSQL URL, through
/// `postgres`, else the path of a SQLite file; empty for service.db in
/// `dataDirectory`. Without `postgres` a URL is refused: the program opens
/// SQLite stores only (the service embedded in the program).
StoreResult<std::unique_ptr<ServiceStore>> openServiceStore(
    std::string_view database, const std::filesystem::path& dataDirectory, const PostgresOpener& postgres = {});

/// A database setting as it may be shown: a URL's password is replaced by
/// "***".
std::string describeDatabase(std::string_view database, const std::filesystem::path& dataDirectory);

} // namespace tessaro::server
