#pragma once

#include "server/store/PgHandles.h"
#include "server/store/ServiceStore.h"

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace tessaro::server {

/// The store on a PostgreSQL database, which several service processes may
/// share: scrape work is claimed with row locks that skip rows another
/// process holds, and pushes are recorded under a unique key, so that no
/// keyword is scraped twice at once and no deal is pushed twice for a rule.
/// A few connections are kept open and lent to one call at a time; a lost
/// connection is opened again at its next use.
class PostgresStore final : public ServiceStore {
public:
    /// Connects with a postgresql:// URL (or libpq connection string) and
    /// brings the schema up to date. `connections` is how many calls may run
    /// at once.
    static StoreResult<std::unique_ptr<ServiceStore>> open(const std::string& url, int connections = 4);

    std::string backendName() const override { return "postgresql"; }
    StoreResult<int> schemaVersion() override;
    StoreResult<Done> ping() override;

    StoreResult<int> addDeals(const std::vector<monitor::FeedDeal>& deals, StoreTime now) override;
    StoreResult<std::vector<StoredDeal>> newestDeals(int limit) override;
    StoreResult<std::vector<StoredDeal>> dealsAfter(std::int64_t afterId, int limit) override;
    StoreResult<DealsVersion> dealsVersion() override;

    StoreResult<std::vector<PricePoint>> priceHistory(std::string_view item, StoreTime since) override;
    StoreResult<std::vector<std::optional<PriceLow>>> lowestPrices(const std::vector<std::string>& items,
                                                                   StoreTime since) override;

    StoreResult<Done> replaceRules(std::string_view machineId, const std::vector<StoredRule>& rules) override;
    StoreResult<std::vector<StoredRule>> rulesOf(std::string_view machineId) override;
    StoreResult<std::vector<StoredRule>> allRules() override;

    StoreResult<bool> recordPush(std::string_view ruleKey, std::string_view dealKey, std::string_view channel,
                                 StoreTime now) override;

    StoreResult<Done> addFeedback(const FeedbackRecord& feedback) override;
    StoreResult<std::vector<FeedbackRecord>> latestFeedback(int limit) override;

    StoreResult<Done> saveSiteHealth(const SiteHealth& health) override;
    StoreResult<std::vector<SiteHealth>> siteHealth() override;

    StoreResult<Done> addKeywords(const std::vector<std::string>& keywords, StoreTime now) override;
    StoreResult<std::optional<std::string>> claimKeyword(std::string_view owner, StoreTime now,
                                                         std::int64_t leaseMs) override;
    StoreResult<bool> finishKeyword(std::string_view keyword, std::string_view owner, StoreTime now,
                                    StoreTime nextDue) override;
    StoreResult<bool> renewKeyword(std::string_view keyword, std::string_view owner, StoreTime until) override;
    StoreResult<Done> removeKeywords(const std::vector<std::string>& keywords) override;
    StoreResult<std::vector<KeywordState>> keywords() override;

    StoreResult<StoreCounts> counts() override;

private:
    explicit PostgresStore(std::vector<std::unique_ptr<PgConnection>> connections);

    // Runs `work` on a lent connection, inside one transaction when
    // `transaction` is set (committed when `work` gives an empty text,
    // rolled back otherwise). Gives the reason of a failure, or empty text.
    std::string withConnection(bool transaction, const std::function<std::string(PgConnection&)>& work);
    std::string upgradeSchema();
    StoreResult<std::vector<StoredDeal>> readDeals(std::string_view tail, std::vector<std::string> parameters);
    StoreResult<std::vector<StoredRule>> readRules(std::string_view tail, std::vector<std::string> parameters);

    std::mutex mutex_;
    std::condition_variable returned_;
    std::vector<std::unique_ptr<PgConnection>> idle_;
};

} // namespace tessaro::server
