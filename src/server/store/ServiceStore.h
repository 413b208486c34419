#pragma once

#include "server/store/StoreRecords.h"
#include "server/store/StoreResult.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tessaro::server {

/// Everything the companion service keeps, behind one interface with two
/// backends: SQLite for one process, PostgreSQL for several processes on one
/// database. Every write is one transaction, committed before the call
/// returns, so what a caller acknowledged survives a crash. Any thread may
/// call any method at any time. Calls never throw; a failure is a value
/// carrying the database's reason.
class ServiceStore {
public:
    virtual ~ServiceStore() = default;

    /// "sqlite" or "postgresql", for the status report and the log.
    virtual std::string backendName() const = 0;
    /// The schema version the database is at.
    virtual StoreResult<int> schemaVersion() = 0;
    /// A trivial query: whether the database answers.
    virtual StoreResult<Done> ping() = 0;
    /// A real write, committed: one row of a one-row table rewritten with
    /// its own value. Fails when the database answers reads but refuses
    /// writes (a full disk, a read-only database), so readiness and the
    /// store gauge never say "up" for a store that cannot keep an upload.
    virtual StoreResult<Done> probeWrite() = 0;

    // Deals.
    /// Keeps each deal that has a key and is not stored yet, first seen at
    /// `now`, in the order given (a later deal of the batch counts as newer).
    /// Every deal given, new or stored already, adds its price (dealPrice) to
    /// its item's history at `now`, in the same transaction, unless the
    /// item's last price on that deal's site is the same and less than
    /// PriceRepeatMs old. Gives the number of deals that were new.
    virtual StoreResult<int> addDeals(const std::vector<monitor::FeedDeal>& deals, StoreTime now) = 0;
    /// The newest `limit` deals, newest first (by first-seen time, then id).
    virtual StoreResult<std::vector<StoredDeal>> newestDeals(int limit) = 0;
    /// Deals with an id above `afterId`, oldest first, at most `limit`: what a
    /// matcher has not looked at yet.
    virtual StoreResult<std::vector<StoredDeal>> dealsAfter(std::int64_t afterId, int limit) = 0;
    virtual StoreResult<DealsVersion> dealsVersion() = 0;

    // Price history.
    /// The prices seen for `item` (client::itemKey) at `since` or later,
    /// oldest first.
    virtual StoreResult<std::vector<PricePoint>> priceHistory(std::string_view item, StoreTime since) = 0;
    /// For each item, the prices seen for it at `since` or later, oldest
    /// first, in one read: the histories a pass's verdicts are made from.
    virtual StoreResult<std::vector<std::vector<PricePoint>>> priceHistories(const std::vector<std::string>& items,
                                                                             StoreTime since) = 0;
    /// For each item, the lowest price seen at `since` or later and how many
    /// prices that is; nothing for an item without one.
    virtual StoreResult<std::vector<std::optional<PriceLow>>> lowestPrices(const std::vector<std::string>& items,
                                                                           StoreTime since) = 0;

    // Uploaded rules.
    /// Replaces every rule of `machineId` by `rules` (their machine id and
    /// position are taken from here); an empty list clears them.
    virtual StoreResult<Done> replaceRules(std::string_view machineId, const std::vector<StoredRule>& rules) = 0;
    virtual StoreResult<std::vector<StoredRule>> rulesOf(std::string_view machineId) = 0;
    /// The rules of every machine id `keyName` holds, by machine id and position.
    virtual StoreResult<std::vector<StoredRule>> rulesOfKey(std::string_view keyName) = 0;
    /// Every stored rule, by machine id and position.
    virtual StoreResult<std::vector<StoredRule>> allRules() = 0;

    /// Replaces the rules of `machineId` as replaceRules() does, for the
    /// key named `keyName`: a machine id belongs to the first key that
    /// uploads for it (rules stored before keys existed included), and no
    /// other key changes them. A key that holds `maxMachines` machine ids
    /// already claims no further one. Claim and rules are one transaction;
    /// a machine id keeps its key when its rules are cleared.
    virtual StoreResult<RulesChange> replaceOwnedRules(std::string_view machineId, std::string_view keyName,
                                                       int maxMachines, const std::vector<StoredRule>& rules,
                                                       StoreTime now) = 0;
    /// The name of the key that holds `machineId`; nothing when none does.
    virtual StoreResult<std::optional<std::string>> machineOwner(std::string_view machineId) = 0;
    /// Every machine id a key holds, with that key's name.
    virtual StoreResult<std::map<std::string, std::string, std::less<>>> machineOwners() = 0;

    // Access keys.
    /// Keeps a new key (name, salt, digest, created; not revoked). False when
    /// a key of that name exists, revoked or not: a name is never reused, so
    /// the machine ids of a revoked key stay closed.
    virtual StoreResult<bool> addAccessKey(const AccessKeyRecord& key) = 0;
    /// Every key by name, with how many machine ids each holds.
    virtual StoreResult<std::vector<AccessKeyRecord>> accessKeys() = 0;
    /// Revokes the key named `name` at `now`. False when there is no such
    /// key or it is revoked already.
    virtual StoreResult<bool> revokeAccessKey(std::string_view name, StoreTime now) = 0;

    // Pushes.
    /// Records that the deal `dealKey` was pushed for the rule `ruleKey`
    /// (StoredRule::pushKey) over `channel`, unless that pair is recorded
    /// already. True for the one caller that recorded it: that caller sends.
    virtual StoreResult<bool> recordPush(std::string_view ruleKey, std::string_view dealKey, std::string_view channel,
                                         StoreTime now) = 0;

    /// Whether the rule `ruleKey` alerts the item `item` (client::itemKey)
    /// at `price` (none: the deal shows none) at `now`: true when it alerted
    /// the item never, or not since `windowStart`, or at a price at least
    /// `dropPercent` % above this one; the alert is then recorded. One
    /// statement, so callers on any process never both alert one item.
    virtual StoreResult<bool> admitItemAlert(std::string_view ruleKey, std::string_view item,
                                             std::optional<double> price, StoreTime now, StoreTime windowStart,
                                             double dropPercent) = 0;

    /// Counts a push to `target` in `hour` (hours since the epoch) when
    /// fewer than `cap` were counted for that target and hour, by every
    /// caller on the database: true when counted, so the push may go. Counts
    /// of earlier hours are forgotten.
    virtual StoreResult<bool> countTargetPush(std::string_view target, std::int64_t hour, int cap) = 0;

    // Feedback.
    /// Keeps a message unless a bound of `bounds` is reached; the count and
    /// the insert are one transaction.
    virtual StoreResult<FeedbackKept> addFeedback(const FeedbackRecord& feedback, const FeedbackBounds& bounds) = 0;
    /// The newest `limit` messages, newest first.
    virtual StoreResult<std::vector<FeedbackRecord>> latestFeedback(int limit) = 0;

    // Site health.
    virtual StoreResult<Done> saveSiteHealth(const SiteHealth& health) = 0;
    virtual StoreResult<std::vector<SiteHealth>> siteHealth() = 0;

    // Scrape work.
    /// Makes sure every keyword is known; a new one is due at once.
    virtual StoreResult<Done> addKeywords(const std::vector<std::string>& keywords, StoreTime now) = 0;
    /// Claims one keyword that is due at `now` and not held by a live lease:
    /// a word of the owner (setOwnerWords) whose turn it is, the owners
    /// taking turns, and of its words the longest overdue first, for `owner` until `now` + `leaseMs`. Two
    /// callers never hold the same keyword at once. Nothing when none is due.
    virtual StoreResult<std::optional<std::string>> claimKeyword(std::string_view owner, StoreTime now,
                                                                 std::int64_t leaseMs) = 0;
    /// Ends `owner`'s lease of `keyword`: scraped at `now`, due again at
    /// `nextDue`. False when `owner` no longer held it (the lease ran out and
    /// someone else took it); nothing changes then.
    virtual StoreResult<bool> finishKeyword(std::string_view keyword, std::string_view owner, StoreTime now,
                                            StoreTime nextDue) = 0;
    /// Extends `owner`'s lease of `keyword` to `until`, for a scrape that
    /// runs longer than a lease. False when `owner` no longer holds it.
    virtual StoreResult<bool> renewKeyword(std::string_view keyword, std::string_view owner, StoreTime until) = 0;
    /// Forgets `keywords` (no rule uses them any more): they are no longer
    /// claimed, and a lease held on one ends with it.
    virtual StoreResult<Done> removeKeywords(const std::vector<std::string>& keywords) = 0;
    virtual StoreResult<std::vector<KeywordState>> keywords() = 0;
    /// Makes `words` the words scraped for `owner` (who the words are
    /// scraped for: an opaque name; the claims take turns between owners).
    /// A word new to the store is due at once; a word of the owner's last
    /// set that no owner names any more is forgotten. In one transaction;
    /// when the store would then hold more than `maxWords` words (0: no
    /// bound) and this adds any, nothing changes and the result says refused.
    virtual StoreResult<OwnerWords> setOwnerWords(std::string_view owner, const std::vector<std::string>& words,
                                                  StoreTime now, std::int64_t maxWords) = 0;
    /// Adds the words each owner names (a word new to the store is due at
    /// once), then forgets every word that no owner names: brings the words
    /// in line with the stored rules, as a start does. Gives how many words
    /// were forgotten.
    virtual StoreResult<std::int64_t> reconcileWords(
        const std::vector<std::pair<std::string, std::vector<std::string>>>& owners, StoreTime now) = 0;

    // Retention and size.
    /// Deletes at most `batch` records of `kind` older than `before`, as
    /// one small transaction; gives how many went (fewer than `batch` once
    /// none older is left).
    virtual StoreResult<std::int64_t> pruneOlderThan(Retained kind, StoreTime before, int batch) = 0;
    /// The database's size on disk in bytes.
    virtual StoreResult<std::int64_t> sizeBytes() = 0;

    virtual StoreResult<StoreCounts> counts() = 0;
};

} // namespace tessaro::server
