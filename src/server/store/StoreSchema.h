#pragma once

#include "server/store/SqlDialect.h"

#include <string>
#include <string_view>
#include <vector>

namespace tessaro::server {

/// The schema version this build writes. A database at an older version is
/// upgraded in place when it is opened; one at a newer version is refused.
inline constexpr int CurrentSchemaVersion = 7;

/// The table that holds the version: one row.
inline constexpr std::string_view SchemaVersionTable =
    "CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)";

/// The upgrade steps in a dialect: element k brings a database from version
/// k to version k + 1. Each is a script of statements without parameters,
/// run in one transaction together with the new version number. A step is
/// never changed once released: databases were made by it.
std::vector<std::string> schemaUpgrades(const SqlDialect& dialect);

} // namespace tessaro::server
