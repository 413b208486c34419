#pragma once

#include "monitor/FeedDeal.h"
#include "monitor/MonitorLine.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessaro::server {

/// Milliseconds since the Unix epoch: every time the store keeps.
using StoreTime = std::int64_t;

/// A deal as the store keeps it: the feed's members (program text, decoded),
/// the key it is kept once under, and when the service first saw it. `id`
/// grows with every deal stored, so it orders deals first seen at the same
/// millisecond.
struct StoredDeal {
    std::int64_t id = 0;
    std::string key;
    StoreTime firstSeen = 0;
    monitor::FeedDeal deal;
};

/// The key a deal is kept once under: its direct link, else its deal link.
/// Empty when it has neither (such a deal is not stored).
std::string dealKey(const monitor::FeedDeal& deal);

/// The longest deal key the store keeps: a longer one is no real link, and
/// would not fit a database index entry.
inline constexpr std::size_t MaxDealKeyBytes = 2048;

/// A text as the store keeps it: valid UTF-8 (an invalid sequence becomes
/// U+FFFD) without zero bytes, which neither backend can hold in a text.
std::string storableText(std::string_view text);

/// The longest time the store keeps no second point of an item on a site
/// while the price stays the same: a deal seen on every scrape adds one
/// point a day, not one per scrape.
inline constexpr StoreTime PriceRepeatMs = 24LL * 60 * 60 * 1000;

/// The short key a scraped word's owners name it by (a digest of the word,
/// 32 hexadecimal digits): a word may be as long as a rule line, and its
/// owners should not keep a copy of it each.
std::string wordKey(std::string_view keyword);

/// What the store records of a deal's price: its item (the shop's own item
/// of its direct link, else of its deal link) and its price as every filter
/// reads the price text (search::readPriceText).
struct DealPrice {
    std::string item;
    double price = 0;
};

/// The price of a deal, when it has a link and a price above 0.
std::optional<DealPrice> dealPrice(const monitor::FeedDeal& deal);

/// One price the service saw for an item: when, and on which deal site.
struct PricePoint {
    StoreTime time = 0;
    double price = 0;
    std::string site;
    friend bool operator==(const PricePoint&, const PricePoint&) = default;
};

/// The lowest price of an item over a span of time, and how many prices
/// were seen in it (at least one).
struct PriceLow {
    double lowest = 0;
    std::int64_t points = 0;
    friend bool operator==(const PriceLow&, const PriceLow&) = default;
};

/// One uploaded rule line of a machine id, read by the seven-part rule.
/// `pushable` is false for a rule that alerts on the desktop only: the
/// service keeps it, since the upload named it, but never pushes for it.
struct StoredRule {
    std::string machineId;
    int position = 0; ///< 0-based place in the upload
    monitor::MonitorLineCells cells;
    bool pushable = false;

    /// The rule's line as uploaded (cells joined by "<>").
    std::string line() const;
    /// The key pushes for this rule are recorded under: a digest (SHA-256,
    /// hexadecimal) of the machine id and the line, so a re-upload of the
    /// same rule does not push again, and the key stays short enough for any
    /// database index however long the line.
    std::string pushKey() const;
};

/// A feedback message as received.
struct FeedbackRecord {
    std::string text;
    std::string machineId; ///< the IMEI value the program sends
    std::string appVersion;
    StoreTime received = 0;
    std::string client; ///< who sent it (the client's address), for the per-client bound
};

/// How much feedback the store takes: at most `perClient` messages of one
/// client received at `since` or later, and at most `total` kept in all.
/// 0 leaves a bound out.
struct FeedbackBounds {
    std::int64_t perClient = 0;
    StoreTime since = 0;
    std::int64_t total = 0;
};

/// What became of a feedback message given to the store.
enum class FeedbackKept {
    Kept,
    ClientFull, ///< its client sent as many as the bound since `since`: not kept
    StoreFull,  ///< the store holds as many as the bound: not kept
};

/// The kinds of record the store deletes once they are older than their
/// retention.
enum class Retained {
    Deals,      ///< by first sight; a deal that a kept push names stays
    Pushes,     ///< by the time it was sent
    Prices,     ///< by the time it was seen
    Feedback,   ///< by the time it was received
    ItemAlerts, ///< a rule's last alert of an item, by the time it was alerted
};

/// What became of the words one owner's rules name (ServiceStore::setOwnerWords).
struct OwnerWords {
    bool refused = false;     ///< the store would hold more words than allowed: nothing changed
    std::int64_t known = 0;   ///< the words the store holds now (with the refused ones, when refused)
    std::int64_t added = 0;   ///< words new to the store
    std::int64_t dropped = 0; ///< words no owner names any more, forgotten
    /// Of the words given, those never scraped yet (in the order given).
    std::vector<std::string> unscraped;
};

/// How a deal site has been doing. Times are 0 when the event never happened.
struct SiteHealth {
    std::string site;
    StoreTime lastSuccess = 0;
    StoreTime lastFailure = 0;
    std::string lastFailureReason;
    StoreTime backedOffUntil = 0;
    int failureStreak = 0; ///< failures since the last success: the back-off's exponent

    friend bool operator==(const SiteHealth&, const SiteHealth&) = default;
};

/// A keyword the scheduler scrapes, and who holds it now.
struct KeywordState {
    std::string keyword;
    StoreTime nextDue = 0;     ///< when it is next to be scraped
    StoreTime lastScraped = 0; ///< 0 until its first scrape finished
    std::string leaseOwner;    ///< empty when nobody holds it
    StoreTime leaseUntil = 0;
};

/// An access key as the store keeps it: its name, the hash of the key
/// (never the key), when it was made and when it was revoked (0: it is not).
/// `machines` is read only: how many machine ids the key holds.
struct AccessKeyRecord {
    std::string name;
    std::string salt;
    std::string digest;
    StoreTime created = 0;
    StoreTime revoked = 0;
    std::int64_t machines = 0;
};

/// What became of an upload made with a key.
enum class RulesChange {
    Replaced,       ///< the machine id's rules are the upload's now
    OwnedByAnother, ///< another key holds the machine id: nothing changed
    TooManyMachines ///< the key holds its bound of machine ids already: nothing changed
};

/// Counts for the status report and the metrics.
struct StoreCounts {
    std::int64_t deals = 0;
    std::int64_t machines = 0;
    std::int64_t rules = 0;
    std::int64_t pushableRules = 0;
    std::int64_t feedback = 0;
    std::int64_t pushes = 0;
    std::int64_t keywords = 0;
};

/// What tells whether the newest deals have changed: the highest deal id and
/// the number of deals. Deals are never edited once stored.
struct DealsVersion {
    std::int64_t latestId = 0;
    std::int64_t count = 0;
    friend bool operator==(const DealsVersion&, const DealsVersion&) = default;
};

} // namespace tessaro::server
