#pragma once

#include "server/store/PgConnection.h"
#include "server/store/ServiceStore.h"

#include <memory>
#include <string>

namespace tessaro::server {

/// The store on a PostgreSQL database, which several service processes may
/// share: scrape work is claimed with row locks that skip rows another
/// process holds, and pushes are recorded under a unique key, so that no
/// keyword is scraped twice at once and no deal is pushed twice for a rule.
/// A few connections are kept open and lent to one call at a time; a lost
/// connection is opened again at its next use. The store's work is
/// SqlStore's.
class PostgresStore {
public:
    PostgresStore() = delete;

    /// Connects with a postgresql:// URL (or libpq connection string) and
    /// brings the schema up to date. `connections` is how many calls may run
    /// at once. The server's notices (a schema step's, a deprecation) go to
    /// `notices`.
    static StoreResult<std::unique_ptr<ServiceStore>> open(const std::string& url, int connections = 4,
                                                           const PgNotices& notices = {});
};

} // namespace tessaro::server
