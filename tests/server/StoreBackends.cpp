#include "StoreBackends.h"

#include "server/store/PgConnection.h"
#include "server/store/PostgresStore.h"
#include "server/store/SqliteConnection.h"
#include "server/store/StoreLocation.h"

#include "support/PostgresServer.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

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

StoreResult<std::unique_ptr<ServiceStore>> tryOpenStore(const std::string& location)
{
    return openServiceStore(location, {}, [](const std::string& url) { return PostgresStore::open(url); });
}

std::unique_ptr<ServiceStore> openStore(const std::string& location)
{
    if (location.empty())
        return nullptr;
    auto opened = tryOpenStore(location);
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
        return db.run(statements);
    }
    std::string why;
    const std::unique_ptr<SqliteConnection> db = SqliteConnection::open(location, why);
    return db ? db->run(statements) : why;
}

} // namespace tessaro::server::test
