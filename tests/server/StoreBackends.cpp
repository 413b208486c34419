#include "StoreBackends.h"

#include "server/store/PgHandles.h"
#include "server/store/SqliteHandles.h"
#include "server/store/StoreLocation.h"

#include "support/PostgresServer.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

namespace tessaro::server::test {

std::string SqliteBackend::freshLocation()
{
    return (tessaro::test::makeTempDir("tessaro-store") / "service.db").string();
}

std::string PostgresBackend::freshLocation()
{
    tessaro::test::PostgresServer& server = tessaro::test::sharedPostgresServer();
    if (!server.running()) {
        ADD_FAILURE() << "PostgreSQL is not running: " << server.error();
        return {};
    }
    return server.freshDatabase();
}

std::unique_ptr<ServiceStore> openStore(const std::string& location)
{
    if (location.empty())
        return nullptr;
    auto opened = openServiceStore(location, {});
    if (!opened) {
        ADD_FAILURE() << "cannot open the store: " << opened.error();
        return nullptr;
    }
    return std::move(opened).value();
}

std::string runStatements(const std::string& location, std::string_view statements)
{
    if (isPostgresUrl(location)) {
        PgConnection db(location);
        if (!db.ok())
            return db.lastError();
        return db.execute(statements).error();
    }
    sqlite3* raw = nullptr;
    const int opened = sqlite3_open_v2(location.c_str(), &raw, SQLITE_OPEN_READWRITE, nullptr);
    SqliteConnection db(raw);
    if (opened != SQLITE_OK)
        return db.lastError();
    return db.execute(statements);
}

} // namespace tessaro::server::test
