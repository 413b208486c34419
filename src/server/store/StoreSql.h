#pragma once

#include "monitor/FeedDeal.h"

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

// The statements of the store, once for both databases, written with "?"
// parameters; a dialect that numbers its parameters gets them through
// numberedParameters. Every value reaches the database as a parameter.
namespace tessaro::server::sql {

/// A member of a deal and the column it is kept in: one of the feed's text
/// members, or one of its four coupons.
struct DealColumn {
    std::string_view name;
    std::string monitor::FeedDeal::*member = nullptr; ///< null for a coupon
    std::size_t coupon = 0;

    /// The member of `deal` this column keeps.
    template <typename Deal>
    auto& of(Deal& deal) const
    {
        return member ? deal.*member : deal.coupons[coupon];
    }
};

/// A deal's members in the order of its columns. Its statements (DealColumns,
/// insertDeal) and the reading and binding of its rows are built from this.
inline constexpr std::array<DealColumn, 13> DealMembers{{
    {"title", &monitor::FeedDeal::title},
    {"deal_link", &monitor::FeedDeal::dealLink},
    {"price", &monitor::FeedDeal::priceText},
    {"shop", &monitor::FeedDeal::shopText},
    {"site", &monitor::FeedDeal::siteText},
    {"direct_link", &monitor::FeedDeal::directLink},
    {"coupon1", nullptr, 0},
    {"coupon2", nullptr, 1},
    {"coupon3", nullptr, 2},
    {"coupon4", nullptr, 3},
    {"description", &monitor::FeedDeal::description},
    {"update_text", &monitor::FeedDeal::updateText},
    {"picture", &monitor::FeedDeal::pictureUrl},
}};

/// The columns of a stored deal, in the order readers take them: id,
/// deal_key, first_seen, then DealMembers.
const std::string& dealColumns();
/// Keeps a deal (deal_key, first_seen, then DealMembers) unless its key is
/// kept already.
const std::string& insertDeal();

inline constexpr std::string_view NewestDealsTail = " FROM deals ORDER BY first_seen DESC, id DESC LIMIT ?";
inline constexpr std::string_view DealsAfterTail = " FROM deals WHERE id > ? ORDER BY id LIMIT ?";
inline constexpr std::string_view DealsVersion = "SELECT COALESCE(MAX(id), 0), COUNT(*) FROM deals";

/// The item's last price on a site, the one a new price is compared with.
inline constexpr std::string_view LastPrice =
    "SELECT price, seen FROM prices WHERE item = ? AND site = ? ORDER BY seen DESC LIMIT 1";
inline constexpr std::string_view InsertPrice = "INSERT INTO prices (item, seen, price, site) VALUES (?, ?, ?, ?)";
inline constexpr std::string_view PriceHistory =
    "SELECT seen, price, site FROM prices WHERE item = ? AND seen >= ? ORDER BY seen, site";
/// The most items one statement of priceHistoriesOf names, so that its
/// parameters stay far within either database's bound.
inline constexpr std::size_t HistoryItemsPerStatement = 500;
/// The prices of `items` items (1 to HistoryItemsPerStatement) seen at a time
/// or later, by time: parameters the time, then the items.
std::string priceHistoriesOf(std::size_t items);
inline constexpr std::string_view LowestPrice = "SELECT MIN(price), COUNT(*) FROM prices WHERE item = ? AND seen >= ?";

/// The columns of a rule's seven cells, in the order of StoredRule::cells.
inline constexpr std::array<std::string_view, 7> RuleCellColumns{"words", "exclude_words", "min_price",  "max_price",
                                                                 "sites", "shops",         "push_target"};
/// The columns of a rule, in the order readers take them: machine_id,
/// position, the cells, pushable.
const std::string& ruleColumns();
const std::string& insertRule();
inline constexpr std::string_view DeleteRules = "DELETE FROM rules WHERE machine_id = ?";
inline constexpr std::string_view RulesOfTail = " FROM rules WHERE machine_id = ? ORDER BY position";
inline constexpr std::string_view AllRulesTail = " FROM rules ORDER BY machine_id, position";
inline constexpr std::string_view RulesOfKeyTail =
    " FROM rules WHERE machine_id IN (SELECT machine_id FROM machine_owners WHERE key_name = ?)"
    " ORDER BY machine_id, position";

inline constexpr std::string_view MachineOwner = "SELECT key_name FROM machine_owners WHERE machine_id = ?";
inline constexpr std::string_view MachineOwners = "SELECT machine_id, key_name FROM machine_owners";
inline constexpr std::string_view MachinesOfKey = "SELECT COUNT(*) FROM machine_owners WHERE key_name = ?";
/// Chooses the key's row so that the transaction holds it (the dialect's
/// lockRows is appended): uploads of one key claim machine ids one after
/// the other, and its bound holds under concurrent uploads.
inline constexpr std::string_view ChooseKey = "SELECT name FROM access_keys WHERE name = ?";
inline constexpr std::string_view ClaimMachine =
    "INSERT INTO machine_owners (machine_id, key_name, claimed) VALUES (?, ?, ?) ON CONFLICT (machine_id) DO NOTHING";

inline constexpr std::string_view AddAccessKey =
    "INSERT INTO access_keys (name, salt, digest, created, revoked) VALUES (?, ?, ?, ?, 0)"
    " ON CONFLICT (name) DO NOTHING";
inline constexpr std::string_view AccessKeys =
    "SELECT k.name, k.salt, k.digest, k.created, k.revoked,"
    " (SELECT COUNT(*) FROM machine_owners m WHERE m.key_name = k.name) FROM access_keys k ORDER BY k.name";
inline constexpr std::string_view RevokeAccessKey =
    "UPDATE access_keys SET revoked = ? WHERE name = ? AND revoked = 0";

inline constexpr std::string_view InsertPush =
    "INSERT INTO pushes (rule_key, deal_key, channel, sent_at) VALUES (?, ?, ?, ?)"
    " ON CONFLICT (rule_key, deal_key) DO NOTHING";

/// Counts one push to a target in an hour (target, hour) unless it has had
/// the cap already (cap): one row changed when the push may go.
inline constexpr std::string_view CountTargetPush =
    "INSERT INTO target_pushes (target, hour, sent) VALUES (?, ?, 1)"
    " ON CONFLICT (target, hour) DO UPDATE SET sent = target_pushes.sent + 1 WHERE target_pushes.sent < ?";
/// Records an alert of an item for a rule (rule_key, item, price or -1,
/// alerted) unless the rule alerted it since the window's start (the start)
/// at a price this one is not below by the drop (the drop in %): one row
/// changed when the alert may go.
inline constexpr std::string_view AdmitItemAlert =
    "INSERT INTO item_alerts (rule_key, item, price, alerted) VALUES (?, ?, ?, ?)"
    " ON CONFLICT (rule_key, item) DO UPDATE SET price = excluded.price, alerted = excluded.alerted"
    " WHERE item_alerts.alerted < ? OR (excluded.price >= 0 AND item_alerts.price >= 0"
    " AND excluded.price * 100 <= item_alerts.price * (100 - ?) + 0.000000001)";
inline constexpr std::string_view ForgetTargetPushes = "DELETE FROM target_pushes WHERE hour < ?";

inline constexpr std::string_view InsertFeedback =
    "INSERT INTO feedback (text, machine_id, app_version, received, client) VALUES (?, ?, ?, ?, ?)";
inline constexpr std::string_view LatestFeedback =
    "SELECT text, machine_id, app_version, received, client"
    " FROM feedback ORDER BY received DESC, id DESC LIMIT ?";
inline constexpr std::string_view FeedbackOfClient =
    "SELECT COUNT(*) FROM feedback WHERE client = ? AND received >= ?";
inline constexpr std::string_view FeedbackCount = "SELECT COUNT(*) FROM feedback";

inline constexpr std::string_view SaveSiteHealth =
    "INSERT INTO site_health (site, last_success, last_failure, last_failure_reason, backed_off_until,"
    " failure_streak) VALUES (?, ?, ?, ?, ?, ?) ON CONFLICT (site) DO UPDATE SET"
    " last_success = excluded.last_success, last_failure = excluded.last_failure,"
    " last_failure_reason = excluded.last_failure_reason, backed_off_until = excluded.backed_off_until,"
    " failure_streak = excluded.failure_streak";
inline constexpr std::string_view SiteHealth =
    "SELECT site, last_success, last_failure, last_failure_reason, backed_off_until, failure_streak"
    " FROM site_health ORDER BY site";

/// keyword, next_due, word_key (wordKey).
inline constexpr std::string_view AddKeyword =
    "INSERT INTO keywords (keyword, next_due, last_scraped, lease_owner, lease_until, word_key)"
    " VALUES (?, ?, 0, '', 0, ?) ON CONFLICT (keyword) DO NOTHING";
/// A word kept before words had keys gets its key (word_key, keyword).
inline constexpr std::string_view SetWordKey = "UPDATE keywords SET word_key = ? WHERE keyword = ? AND word_key = ''";
/// The claim in one statement: of the keywords due that no live lease holds,
/// one of the owner whose turn is oldest, of its words the longest overdue,
/// is leased (owner, until; now, now) and given back. The dialect's
/// skipLockedRows goes between a head and the tail.
///
/// This head looks at the owners of the oldest turns alone, so that a claim
/// costs what those owners' words cost however many words are due: an owner
/// who was not served for longest is the one whose words are due.
inline constexpr std::string_view ClaimFirstOwnersKeywordHead =
    "UPDATE keywords SET lease_owner = ?, lease_until = ? WHERE keyword = ("
    "SELECT keywords.keyword FROM (SELECT owner, turn FROM scrape_owners ORDER BY turn LIMIT 32) AS first_owners"
    " JOIN keyword_owners ON keyword_owners.owner = first_owners.owner"
    " JOIN keywords ON keywords.word_key = keyword_owners.word_key"
    " WHERE keywords.next_due <= ? AND keywords.lease_until <= ?"
    " ORDER BY first_owners.turn, keywords.next_due, keywords.keyword LIMIT 1";
/// When those owners have no word due, every due keyword is looked at (a
/// keyword no owner names counts as turn 0).
inline constexpr std::string_view ClaimKeywordHead =
    "UPDATE keywords SET lease_owner = ?, lease_until = ? WHERE keyword = ("
    "SELECT keywords.keyword FROM keywords"
    " LEFT JOIN keyword_owners ON keyword_owners.word_key = keywords.word_key"
    " LEFT JOIN scrape_owners ON scrape_owners.owner = keyword_owners.owner"
    " WHERE keywords.next_due <= ? AND keywords.lease_until <= ?"
    " ORDER BY COALESCE(scrape_owners.turn, 0), keywords.next_due, keywords.keyword LIMIT 1";
inline constexpr std::string_view ClaimKeywordTail = ") RETURNING keyword";
/// The owners of a claimed keyword (by its word_key) had their turn: they go
/// to the back.
inline constexpr std::string_view TakeTurn =
    "UPDATE scrape_owners SET turn = (SELECT MAX(turn) + 1 FROM scrape_owners)"
    " WHERE owner IN (SELECT owner FROM keyword_owners WHERE word_key = ?)";
inline constexpr std::string_view FinishKeyword =
    "UPDATE keywords SET lease_owner = '', lease_until = 0, last_scraped = ?, next_due = ?"
    " WHERE keyword = ? AND lease_owner = ?";
inline constexpr std::string_view RenewKeyword =
    "UPDATE keywords SET lease_until = ? WHERE keyword = ? AND lease_owner = ?";
inline constexpr std::string_view RemoveKeyword = "DELETE FROM keywords WHERE keyword = ?";
inline constexpr std::string_view RemoveKeywordOwners = "DELETE FROM keyword_owners WHERE word_key = ?";

// The words of owners, each named by its word_key.
inline constexpr std::string_view OwnerWordsOf = "SELECT word_key FROM keyword_owners WHERE owner = ?";
inline constexpr std::string_view DeleteOwnerWords = "DELETE FROM keyword_owners WHERE owner = ?";
inline constexpr std::string_view AddOwnerWord =
    "INSERT INTO keyword_owners (word_key, owner) VALUES (?, ?) ON CONFLICT (word_key, owner) DO NOTHING";
/// A new owner joins the turns beside the owner served longest ago, so that
/// neither a new owner nor an old one waits behind the other.
inline constexpr std::string_view AddScrapeOwner =
    "INSERT INTO scrape_owners (owner, turn) VALUES (?, (SELECT COALESCE(MIN(turn), 0) FROM scrape_owners))"
    " ON CONFLICT (owner) DO NOTHING";
inline constexpr std::string_view ForgetIdleOwner =
    "DELETE FROM scrape_owners WHERE owner = ? AND NOT EXISTS (SELECT 1 FROM keyword_owners WHERE owner = ?)";
inline constexpr std::string_view ForgetUnownedWord =
    "DELETE FROM keywords WHERE word_key = ? AND NOT EXISTS (SELECT 1 FROM keyword_owners WHERE word_key = ?)";
inline constexpr std::string_view ForgetUnownedWords =
    "DELETE FROM keywords WHERE NOT EXISTS"
    " (SELECT 1 FROM keyword_owners WHERE keyword_owners.word_key = keywords.word_key)";
inline constexpr std::string_view ForgetIdleOwners =
    "DELETE FROM scrape_owners WHERE NOT EXISTS"
    " (SELECT 1 FROM keyword_owners WHERE keyword_owners.owner = scrape_owners.owner)";
inline constexpr std::string_view KeywordLastScraped = "SELECT last_scraped FROM keywords WHERE keyword = ?";
inline constexpr std::string_view KeywordCount = "SELECT COUNT(*) FROM keywords";
inline constexpr std::string_view Keywords =
    "SELECT keyword, next_due, last_scraped, lease_owner, lease_until FROM keywords ORDER BY keyword";

inline constexpr std::string_view Counts =
    "SELECT (SELECT COUNT(*) FROM deals), (SELECT COUNT(DISTINCT machine_id) FROM rules),"
    " (SELECT COUNT(*) FROM rules), (SELECT COUNT(*) FROM rules WHERE pushable <> 0),"
    " (SELECT COUNT(*) FROM feedback), (SELECT COUNT(*) FROM pushes), (SELECT COUNT(*) FROM keywords)";

inline constexpr std::string_view Ping = "SELECT 1";
// The schema version's one row, rewritten as it is: a write that changes nothing.
inline constexpr std::string_view ProbeWrite = "UPDATE schema_version SET version = version";
inline constexpr std::string_view ReadSchemaVersion = "SELECT version FROM schema_version";
inline constexpr std::string_view FirstSchemaVersion = "INSERT INTO schema_version (version) VALUES (0)";
inline constexpr std::string_view WriteSchemaVersion = "UPDATE schema_version SET version = ?";

/// `statement` with its "?" parameters written $1, $2 … in order. The
/// statements here hold no "?" elsewhere.
std::string numberedParameters(std::string_view statement);

} // namespace tessaro::server::sql
