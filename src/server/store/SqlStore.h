#pragma once

#include "server/store/ServiceStore.h"
#include "server/store/SqlConnection.h"
#include "server/store/SqlDialect.h"

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace tessaro::server {

/// The store's algorithms, written once over SqlConnection: what differs
/// between the databases is the dialect's. The backends (SqliteStore,
/// PostgresStore) open their connections and hand them over. Each connection
/// is lent to one call at a time; with one connection the calls run one
/// after the other.
class SqlStore final : public ServiceStore {
public:
    /// Takes `connections` (at least one) speaking `dialect`, which must
    /// outlive the store, and brings the schema up to date. A failure is the
    /// database's reason.
    static StoreResult<std::unique_ptr<ServiceStore>> open(const SqlDialect& dialect,
                                                           std::vector<std::unique_ptr<SqlConnection>> connections);

    std::string backendName() const override;
    StoreResult<int> schemaVersion() override;
    StoreResult<Done> ping() override;
    StoreResult<Done> probeWrite() override;

    StoreResult<int> addDeals(const std::vector<monitor::FeedDeal>& deals, StoreTime now) override;
    StoreResult<std::vector<StoredDeal>> newestDeals(int limit) override;
    StoreResult<std::vector<StoredDeal>> dealsAfter(std::int64_t afterId, int limit) override;
    StoreResult<DealsVersion> dealsVersion() override;

    StoreResult<std::vector<PricePoint>> priceHistory(std::string_view item, StoreTime since) override;
    StoreResult<std::vector<std::vector<PricePoint>>> priceHistories(const std::vector<std::string>& items,
                                                                     StoreTime since) override;
    StoreResult<std::vector<std::optional<PriceLow>>> lowestPrices(const std::vector<std::string>& items,
                                                                   StoreTime since) override;

    StoreResult<Done> replaceRules(std::string_view machineId, const std::vector<StoredRule>& rules) override;
    StoreResult<std::vector<StoredRule>> rulesOf(std::string_view machineId) override;
    StoreResult<std::vector<StoredRule>> rulesOfKey(std::string_view keyName) override;
    StoreResult<std::vector<StoredRule>> allRules() override;

    StoreResult<RulesChange> replaceOwnedRules(std::string_view machineId, std::string_view keyName, int maxMachines,
                                               const std::vector<StoredRule>& rules, StoreTime now) override;
    StoreResult<std::optional<std::string>> machineOwner(std::string_view machineId) override;
    StoreResult<std::map<std::string, std::string, std::less<>>> machineOwners() override;

    StoreResult<bool> addAccessKey(const AccessKeyRecord& key) override;
    StoreResult<std::vector<AccessKeyRecord>> accessKeys() override;
    StoreResult<bool> revokeAccessKey(std::string_view name, StoreTime now) override;

    StoreResult<bool> admitItemAlert(std::string_view ruleKey, std::string_view item, std::optional<double> price,
                                     StoreTime now, StoreTime windowStart, double dropPercent) override;
    StoreResult<bool> recordPush(std::string_view ruleKey, std::string_view dealKey, std::string_view channel,
                                 StoreTime now) override;

    StoreResult<bool> countTargetPush(std::string_view target, std::int64_t hour, int cap) override;
    StoreResult<FeedbackKept> addFeedback(const FeedbackRecord& feedback, const FeedbackBounds& bounds) override;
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
    StoreResult<OwnerWords> setOwnerWords(std::string_view owner, const std::vector<std::string>& words, StoreTime now,
                                          std::int64_t maxWords) override;
    StoreResult<std::int64_t> reconcileWords(
        const std::vector<std::pair<std::string, std::vector<std::string>>>& owners, StoreTime now) override;

    StoreResult<std::int64_t> pruneOlderThan(Retained kind, StoreTime before, int batch) override;
    StoreResult<std::int64_t> sizeBytes() override;

    StoreResult<StoreCounts> counts() override;

private:
    using Work = std::function<std::string(SqlConnection&)>;

    SqlStore(const SqlDialect& dialect, std::vector<std::unique_ptr<SqlConnection>> connections);

    // Each runs `work` on a lent connection and gives its reason of a
    // failure, or empty text: as it is (reads), in one write transaction
    // (committed when `work` gives empty text, rolled back otherwise), or
    // as one write, in a transaction where the dialect asks for one.
    std::string read(const Work& work);
    std::string write(const Work& work);
    std::string writeOne(const Work& work);
    std::string lend(bool transaction, const Work& work);

    std::string upgradeSchema();
    // Deletes and inserts `machineId`'s rules on `db`, inside a transaction.
    std::string writeRules(SqlConnection& db, const std::string& machineId,
                           const std::vector<StoredRule>& rules) const;
    // `statement` prepared on `db`, its parameters in the dialect's form.
    std::unique_ptr<SqlStatement> prepare(SqlConnection& db, std::string_view statement) const;
    // Runs a query with `parameters` and hands each row to `take`; the
    // reason of a failure, as "what: why", or empty text.
    std::string eachRow(SqlConnection& db, std::string_view statement, std::initializer_list<SqlValue> parameters,
                        std::string_view what, const std::function<void(const SqlStatement&)>& take) const;
    template <typename T>
    StoreResult<std::vector<T>> readRows(std::string_view statement, std::initializer_list<SqlValue> parameters,
                                         std::string_view what, T (*take)(const SqlStatement&));
    std::string keepOwnedWord(SqlConnection& db, std::string_view word, std::string_view key, std::string_view owner,
                              StoreTime now, bool& added) const;
    // Runs one write of one statement and gives how many rows it changed.
    StoreResult<std::int64_t> changeRows(std::string_view statement, std::initializer_list<SqlValue> parameters,
                                         std::string_view what);

    const SqlDialect& dialect_;
    std::mutex mutex_;
    std::condition_variable returned_;
    std::vector<std::unique_ptr<SqlConnection>> idle_;
};

} // namespace tessaro::server
