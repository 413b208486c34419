#pragma once

// The two store backends as the tests open them: each gives a fresh,
// empty location (a SQLite file in a temporary directory, or a new database
// on the tests' PostgreSQL server) and opens a store there, as often as a
// test wants, so a test can close and reopen the same store.

#include "server/store/ServiceStore.h"

#include <memory>
#include <string>

namespace tessaro::server::test {

struct SqliteBackend {
    static constexpr const char* Name = "sqlite";
    static std::string freshLocation();
};

struct PostgresBackend {
    static constexpr const char* Name = "postgresql";
    static std::string freshLocation();
};

// The store at `location` (a SQLite path or a postgresql:// URL), opened as
// the standalone service opens it.
StoreResult<std::unique_ptr<ServiceStore>> tryOpenStore(const std::string& location);
// The same; fails the test and gives null when it cannot be opened.
std::unique_ptr<ServiceStore> openStore(const std::string& location);

// Runs statements without parameters on the database at `location` directly,
// past the store (to put a database back to an older schema); the
// database's reason when they fail, else empty.
std::string runStatements(const std::string& location, std::string_view statements);

} // namespace tessaro::server::test
