#pragma once

#include "server/store/ServiceStore.h"

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace tessaro::server {

/// The SQLite file the service uses in a data directory when no database is named.
inline constexpr std::string_view DefaultDatabaseFile = "service.db";

/// Whether a database setting names a PostgreSQL server (a postgresql:// or
/// postgres:// URL).
bool isPostgresUrl(std::string_view database);

/// Opens the store a database setting names: a PostgreSQL URL, else the
/// path of a SQLite file; empty for service.db in `dataDirectory`.
StoreResult<std::unique_ptr<ServiceStore>> openServiceStore(std::string_view database,
                                                            const std::filesystem::path& dataDirectory);

/// A database setting as it may be shown: a URL's password is replaced by
/// "***".
std::string describeDatabase(std::string_view database, const std::filesystem::path& dataDirectory);

} // namespace tessaro::server
