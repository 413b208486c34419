// Which store a database setting opens, and how it may be shown in a log.
#include "server/store/StoreLocation.h"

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

} // namespace
} // namespace tessaro::server::store_location_test
