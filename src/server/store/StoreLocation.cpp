#include "server/store/StoreLocation.h"

#include "server/store/SqliteStore.h"

#include <algorithm>

namespace tessaro::server {

bool isPostgresUrl(std::string_view database)
{
    return database.starts_with("postgresql://") || database.starts_with("postgres://");
}

StoreResult<std::unique_ptr<ServiceStore>> openServiceStore(
    std::string_view database, const std::filesystem::path& dataDirectory, const PostgresOpener& postgres)
{
    if (isPostgresUrl(database) && !postgres)
        return StoreResult<std::unique_ptr<ServiceStore>>::failure(describeDatabase(database, dataDirectory)
                                                                   + ": this program opens SQLite databases only");
    if (isPostgresUrl(database))
        return postgres(std::string(database));
    if (database.empty())
        return SqliteStore::open(dataDirectory / DefaultDatabaseFile);
    return SqliteStore::open(std::filesystem::path(database));
}

std::string describeDatabase(std::string_view database, const std::filesystem::path& dataDirectory)
{
    if (!isPostgresUrl(database))
        return database.empty() ? (dataDirectory / DefaultDatabaseFile).string() : std::string(database);
    std::string shown(database);
    // scheme://user:password@host… : the password sits between the first
    // ":" after the scheme and the last "@" before the path.
    const std::size_t authority = shown.find("://") + 3;
    const std::size_t slash = std::min(shown.find('/', authority), shown.size());
    const std::size_t at = shown.rfind('@', slash - 1);
    const std::size_t colon = shown.find(':', authority);
    if (at != std::string::npos && at >= authority && colon < at)
        shown.replace(colon + 1, at - colon - 1, "***");
    // …?password=secret&… in the query.
    for (std::size_t key = shown.find("password="); key != std::string::npos; key = shown.find("password=", key + 1)) {
        const std::size_t value = key + 9;
        const std::size_t end = std::min(shown.find('&', value), shown.size());
        shown.replace(value, end - value, "***");
    }
    return shown;
}

} // namespace tessaro::server
