/*
 * Wraps a ServiceStore held by reference and passes each call shown, with its arguments unchanged,
 * to that store, returning its result as is. A derived store therefore behaves exactly like the
 * wrapped one until it overrides a call. The forwarder keeps no state of its own: rules, deals,
 * keywords, leases and counts all live in the wrapped store. A derived class and any direct user
 * of the wrapped store therefore read and write the same data.
 */
#pragma once

// A store that hands every call to another store: a test derives from it
// and overrides the calls it makes fail or behave otherwise.

#include "server/store/ServiceStore.h"

namespace tessaro::server::test {

// Every method is virtual through ServiceStore, so a derived test class can replace any single
// call. Calls it does not replace still reach the wrapped store.
class ForwardingStore : public ServiceStore {
public:
    // Only the reference is kept, and nothing is copied or owned. The wrapped store must outlive
    // this object, so passing a temporary would leave store_ dangling.
    explicit ForwardingStore(ServiceStore& store) : store_(store) {}

    // Anything that reads the backend name sees the wrapped store's backend, not the forwarder.
    std::string backendName() const override { return store_.backendName(); }
    StoreResult<int> schemaVersion() override { return store_.schemaVersion(); }
    StoreResult<Done> ping() override { return store_.ping(); }
    StoreResult<Done> probeWrite() override { return store_.probeWrite(); }
    // maxMachines and now pass through untouched. Any limit on machines per key, and any time
    // stamping, is decided by the wrapped store alone.
    StoreResult<RulesChange> replaceOwnedRules(std::string_view machineId, std::string_view keyName, int maxMachines,
                                               const std::vector<StoredRule>& rules, StoreTime now) override
    {
        return store_.replaceOwnedRules(machineId, keyName, maxMachines, rules, now);
    }
    StoreResult<std::optional<std::string>> machineOwner(std::string_view machineId) override
    {
        return store_.machineOwner(machineId);
    }
    StoreResult<std::map<std::string, std::string, std::less<>>> machineOwners() override
    {
        return store_.machineOwners();
    }
    StoreResult<bool> addAccessKey(const AccessKeyRecord& key) override { return store_.addAccessKey(key); }
    StoreResult<std::vector<AccessKeyRecord>> accessKeys() override { return store_.accessKeys(); }
    StoreResult<bool> revokeAccessKey(std::string_view name, StoreTime now) override
    {
        return store_.revokeAccessKey(name, now);
    }
    // The cap and hour bucket are checked where the wrapped store keeps its counts. An override
    // that skips the forward leaves those counts unchanged.
    StoreResult<bool> countTargetPush(std::string_view target, std::int64_t hour, int cap) override
    {
        return store_.countTargetPush(target, hour, cap);
    }
    // The returned count is whatever the wrapped store reports. The forwarder does not inspect or
    // filter the deals.
    StoreResult<int> addDeals(const std::vector<monitor::FeedDeal>& deals, StoreTime now) override
    {
        return store_.addDeals(deals, now);
    }
    StoreResult<std::vector<StoredDeal>> newestDeals(int limit) override { return store_.newestDeals(limit); }
    StoreResult<std::vector<StoredDeal>> dealsAfter(std::int64_t afterId, int limit) override
    {
        return store_.dealsAfter(afterId, limit);
    }
    StoreResult<DealsVersion> dealsVersion() override { return store_.dealsVersion(); }
    StoreResult<std::vector<PricePoint>> priceHistory(std::string_view item, StoreTime since) override
    {
        return store_.priceHistory(item, since);
    }
    StoreResult<std::vector<std::vector<PricePoint>>> priceHistories(const std::vector<std::string>& items,
                                                                     StoreTime since) override
    {
        return store_.priceHistories(items, since);
    }
    StoreResult<std::vector<std::optional<PriceLow>>> lowestPrices(const std::vector<std::string>& items,
                                                                   StoreTime since) override
    {
        return store_.lowestPrices(items, since);
    }
    StoreResult<Done> replaceRules(std::string_view machineId, const std::vector<StoredRule>& rules) override
    {
        return store_.replaceRules(machineId, rules);
    }
    StoreResult<std::vector<StoredRule>> rulesOf(std::string_view machineId) override
    {
        return store_.rulesOf(machineId);
    }
    StoreResult<std::vector<StoredRule>> rulesOfKey(std::string_view keyName) override
    {
        return store_.rulesOfKey(keyName);
    }
    StoreResult<std::vector<StoredRule>> allRules() override { return store_.allRules(); }
    StoreResult<bool> recordPush(std::string_view ruleKey, std::string_view dealKey, std::string_view channel,
                                 StoreTime now) override
    {
        return store_.recordPush(ruleKey, dealKey, channel, now);
    }
    // price may be empty, and windowStart and dropPercent are passed unchanged. Whether an alert
    // is admitted is the wrapped store's decision.
    StoreResult<bool> admitItemAlert(std::string_view ruleKey, std::string_view item, std::optional<double> price,
                                     StoreTime now, StoreTime windowStart, double dropPercent) override
    {
        return store_.admitItemAlert(ruleKey, item, price, now, windowStart, dropPercent);
    }
    StoreResult<FeedbackKept> addFeedback(const FeedbackRecord& feedback, const FeedbackBounds& bounds) override
    {
        return store_.addFeedback(feedback, bounds);
    }
    StoreResult<std::vector<FeedbackRecord>> latestFeedback(int limit) override
    {
        return store_.latestFeedback(limit);
    }
    StoreResult<Done> saveSiteHealth(const SiteHealth& health) override { return store_.saveSiteHealth(health); }
    StoreResult<std::vector<SiteHealth>> siteHealth() override { return store_.siteHealth(); }
    StoreResult<Done> addKeywords(const std::vector<std::string>& keywords, StoreTime now) override
    {
        return store_.addKeywords(keywords, now);
    }
    // The lease length and owner go straight to the wrapped store. The forwarder adds no clock, so
    // a test that controls time must pass that time in as now.
    StoreResult<std::optional<std::string>> claimKeyword(std::string_view owner, StoreTime now,
                                                         std::int64_t leaseMs) override
    {
        return store_.claimKeyword(owner, now, leaseMs);
    }
    // Finishing and renewing are forwarded under the same owner string. A derived class that fakes
    // claimKeyword must also fake these two calls, or the wrapped store will not know the claim.
    StoreResult<bool> finishKeyword(std::string_view keyword, std::string_view owner, StoreTime now,
                                    StoreTime nextDue) override
    {
        return store_.finishKeyword(keyword, owner, now, nextDue);
    }
    StoreResult<bool> renewKeyword(std::string_view keyword, std::string_view owner, StoreTime until) override
    {
        return store_.renewKeyword(keyword, owner, until);
    }
    StoreResult<Done> removeKeywords(const std::vector<std::string>& keywords) override
    {
        return store_.removeKeywords(keywords);
    }
    StoreResult<std::vector<KeywordState>> keywords() override { return store_.keywords(); }
    StoreResult<OwnerWords> setOwnerWords(std::string_view owner, const std::vector<std::string>& words, StoreTime now,
                                          std::int64_t maxWords) override
    {
        return store_.setOwnerWords(owner, words, now, maxWords);
    }
    StoreResult<std::int64_t> reconcileWords(
        const std::vector<std::pair<std::string, std::vector<std::string>>>& owners, StoreTime now) override
    {
        return store_.reconcileWords(owners, now);
    }
    // batch limits each prune call in the wrapped store. The forwarder never loops, so a caller
    // that wants everything removed repeats the call.
    StoreResult<std::int64_t> pruneOlderThan(Retained kind, StoreTime before, int batch) override
    {
        return store_.pruneOlderThan(kind, before, batch);
    }
    StoreResult<std::int64_t> sizeBytes() override { return store_.sizeBytes(); }
    StoreResult<StoreCounts> counts() override { return store_.counts(); }

protected:
    // Protected so that a derived store's override can call the real behaviour through store_, for
    // example after failing once or altering arguments.
    ServiceStore& store_;
};

} // namespace tessaro::server::test
