#include "server/store/StoreLocation.h"

#include "server/store/PostgresStore.h"
#include "server/store/SqliteStore.h"

namespace tessaro::server {

bool isPostgresUrl(std::string_view database)
{
    return database.starts_with("postgresql://") || database.starts_with("postgres://");
}

StoreResult<std::unique_ptr<ServiceStore>> openServiceStore(std::string_view database,
                                                            const std::filesystem::path& dataDirectory)
{
    if (isPostgresUrl(database))
        return PostgresStore::open(std::string(database));
    if (database.empty())
        return SqliteStore::open(dataDirectory / DefaultDatabaseFile);
    return SqliteStore::open(std::filesystem::path(database));
}

std::string describeDatabase(std::string_view database, const std::filesystem::path& dataDirectory)
{
    if (!isPostgresUrl(database))
        return database.empty() ? (dataDirectory / DefaultDatabaseFile).string() : std::string(database);
    // scheme://user:password@host… : the password sits between the first
    // ":" after the scheme and the "@" that ends the user part.
    const std::size_t authority = database.find("://") + 3;
    const std::size_t at = database.find('@', authority);
    const std::size_t slash = database.find('/', authority);
    if (at == std::string_view::npos || (slash != std::string_view::npos && slash < at))
        return std::string(database);
    const std::size_t colon = database.find(':', authority);
    if (colon == std::string_view::npos || colon > at)
        return std::string(database);
    return std::string(database.substr(0, colon + 1)) + "***" + std::string(database.substr(at));
}

} // namespace tessaro::server
