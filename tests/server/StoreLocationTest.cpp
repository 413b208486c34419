// Which store a database setting opens, and how it may be shown in a log.
#include "server/store/StoreLocation.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace tessaro::server::store_location_test {
namespace {

TEST(StoreLocation, ShowsADatabaseWithoutItsPassword)
{
    EXPECT_EQ(describeDatabase("", "/var/lib/tessaro"), "/var/lib/tessaro/service.db");
    EXPECT_EQ(describeDatabase("/srv/other.db", "/x"), "/srv/other.db");
    EXPECT_EQ(describeDatabase("postgresql://svc:s3cr@t@db.example:5432/deals", "/x"),
              "postgresql://svc:***@db.example:5432/deals");
    EXPECT_EQ(describeDatabase("postgres://svc@db/deals?sslmode=require&password=hunter2", "/x"),
              "postgres://svc@db/deals?sslmode=require&password=***");
    EXPECT_EQ(describeDatabase("postgresql://db.example/deals", "/x"), "postgresql://db.example/deals");
    EXPECT_TRUE(isPostgresUrl("postgres://h/d"));
    EXPECT_FALSE(isPostgresUrl("service.db"));
}

// The embedded service passes no PostgreSQL opener and tessaro-service does:
// a URL goes to the opener as given, and without one it is refused.
TEST(StoreLocation, OpensAPostgresUrlOnlyThroughTheOpenerItIsGiven)
{
    const std::filesystem::path dir = tessaro::test::makeTempDir("tessaro-location");
    auto refused = openServiceStore("postgresql://svc:s3cret@db.example/deals", dir);
    ASSERT_FALSE(refused);
    EXPECT_NE(refused.error().find("SQLite databases only"), std::string::npos) << refused.error();
    EXPECT_EQ(refused.error().find("s3cret"), std::string::npos) << refused.error();
    EXPECT_FALSE(std::filesystem::exists(dir / DefaultDatabaseFile));

    std::vector<std::string> asked;
    const PostgresOpener opener = [&](const std::string& url) {
        asked.push_back(url);
        return StoreResult<std::unique_ptr<ServiceStore>>::failure("no server here");
    };
    const auto viaOpener = openServiceStore("postgres://h/d", dir, opener);
    ASSERT_FALSE(viaOpener);
    EXPECT_EQ(viaOpener.error(), "no server here");
    auto sqlite = openServiceStore("", dir, opener);
    ASSERT_TRUE(sqlite) << sqlite.error();
    EXPECT_EQ(sqlite.value()->backendName(), "sqlite");
    EXPECT_TRUE(std::filesystem::exists(dir / DefaultDatabaseFile));
    EXPECT_EQ(asked, std::vector<std::string>{"postgres://h/d"});
}

} // namespace
} // namespace tessaro::server::store_location_test
