#include "StoreBackends.h"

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

} // namespace tessaro::server::test
