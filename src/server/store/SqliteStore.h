#pragma once

#include "server/store/ServiceStore.h"
#include "server/store/SqliteHandles.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>

namespace tessaro::server {

/// The store in one SQLite file, for one service process (other processes
/// may read it, as `tessaro-service status` does). The file is created
/// readable by its owner only (it holds push keys); it runs in WAL mode with
/// full synchronous commits, so a committed write survives a crash of the
/// process or the machine. Calls are serialised on one connection.
class SqliteStore final : public ServiceStore {
public:
    /// Opens or creates the database at `path` and brings its schema up to
    /// date.
    static StoreResult<std::unique_ptr<ServiceStore>> open(const std::filesystem::path& path);

    std::string backendName() const override { return "sqlite"; }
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
    explicit SqliteStore(SqliteConnection db);

    // Runs `work` inside one write transaction, committed when it gives an
    // empty text and rolled back (that text being the reason) otherwise.
    // The caller holds mutex_.
    std::string inTransaction(const std::function<std::string()>& work);
    std::string upgradeSchema();
    std::string failure(std::string_view what) const;
    StoreResult<std::vector<StoredDeal>> readDeals(std::string_view tail, std::int64_t first, std::int64_t second,
                                                   int parameters);
    StoreResult<std::vector<StoredRule>> readRules(std::string_view tail, std::string_view machineId,
                                                   bool byMachine);

    std::mutex mutex_;
    SqliteConnection db_;
};

} // namespace tessaro::server
