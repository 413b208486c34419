/*
 * Builds a store's status as ordered JSON, so the members come out in the order they are set:
 * database, backend, schema version, counts, sites. A store query that fails does not end the
 * report: the schema version becomes null and the counts or sites become an object with an error
 * member.
 */
#include "server/StatusReport.h"

#include <nlohmann/json.hpp>

namespace tessaro::server {

std::string storeStatusJson(ServiceStore& store, const std::string& databaseShown)
{
    nlohmann::ordered_json status;
    status["database"] = databaseShown;
    status["backend"] = store.backendName();
    if (const StoreResult<int> version = store.schemaVersion())
        status["schemaVersion"] = *version;
    else
        status["schemaVersion"] = nullptr;

    if (const StoreResult<StoreCounts> counts = store.counts()) {
        status["counts"] = {{"deals", counts->deals},       {"machines", counts->machines},
                            {"rules", counts->rules},       {"pushableRules", counts->pushableRules},
                            {"feedback", counts->feedback}, {"pushes", counts->pushes},
                            {"keywords", counts->keywords}};
    } else {
        status["counts"] = {{"error", counts.error()}};
    }

    if (const StoreResult<std::vector<SiteHealth>> sites = store.siteHealth()) {
        // Set to an empty array first, so a store with no sites shows an array, not null.
        status["sites"] = nlohmann::ordered_json::array();
        for (const SiteHealth& site : *sites)
            status["sites"].push_back({{"site", site.site},
                                       {"lastSuccess", site.lastSuccess},
                                       {"lastFailure", site.lastFailure},
                                       {"lastFailureReason", site.lastFailureReason},
                                       {"backedOffUntil", site.backedOffUntil},
                                       {"failureStreak", site.failureStreak}});
    } else {
        status["sites"] = {{"error", sites.error()}};
    }
    // Indented by two spaces, with non-ASCII text written as is; invalid UTF-8 in stored text,
    // such as a failure reason, is replaced instead of throwing.
    return status.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

} // namespace tessaro::server
