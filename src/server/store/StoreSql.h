#pragma once

#include <string>
#include <string_view>

// The statements both backends run, written with "?" parameters (SQLite's
// form); the PostgreSQL backend numbers them ($1, $2 …) with
// numberedParameters. Every value reaches the database as a parameter.
namespace tessaro::server::sql {

/// The columns of a deal, in the order readers take them.
inline constexpr std::string_view DealColumns =
    "id, deal_key, first_seen, title, deal_link, price, shop, site, direct_link,"
    " coupon1, coupon2, coupon3, coupon4, description, update_text, picture";

inline constexpr std::string_view InsertDeal =
    "INSERT INTO deals (deal_key, first_seen, title, deal_link, price, shop, site, direct_link,"
    " coupon1, coupon2, coupon3, coupon4, description, update_text, picture)"
    " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) ON CONFLICT (deal_key) DO NOTHING";

inline constexpr std::string_view NewestDealsTail = " FROM deals ORDER BY first_seen DESC, id DESC LIMIT ?";
inline constexpr std::string_view DealsAfterTail = " FROM deals WHERE id > ? ORDER BY id LIMIT ?";
inline constexpr std::string_view DealsVersion = "SELECT COALESCE(MAX(id), 0), COUNT(*) FROM deals";

/// The item's last price on a site, the one a new price is compared with.
inline constexpr std::string_view LastPrice =
    "SELECT price, seen FROM prices WHERE item = ? AND site = ? ORDER BY seen DESC LIMIT 1";
inline constexpr std::string_view InsertPrice = "INSERT INTO prices (item, seen, price, site) VALUES (?, ?, ?, ?)";
inline constexpr std::string_view PriceHistory =
    "SELECT seen, price, site FROM prices WHERE item = ? AND seen >= ? ORDER BY seen, site";
inline constexpr std::string_view LowestPrice = "SELECT MIN(price), COUNT(*) FROM prices WHERE item = ? AND seen >= ?";

/// The columns of a rule, in the order readers take them.
inline constexpr std::string_view RuleColumns =
    "machine_id, position, words, exclude_words, min_price, max_price, sites, shops, push_target, pushable";
inline constexpr std::string_view DeleteRules = "DELETE FROM rules WHERE machine_id = ?";
inline constexpr std::string_view InsertRule =
    "INSERT INTO rules (machine_id, position, words, exclude_words, min_price, max_price, sites, shops,"
    " push_target, pushable) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
inline constexpr std::string_view RulesOfTail = " FROM rules WHERE machine_id = ? ORDER BY position";
inline constexpr std::string_view AllRulesTail = " FROM rules ORDER BY machine_id, position";

inline constexpr std::string_view InsertPush =
    "INSERT INTO pushes (rule_key, deal_key, channel, sent_at) VALUES (?, ?, ?, ?)"
    " ON CONFLICT (rule_key, deal_key) DO NOTHING";

inline constexpr std::string_view InsertFeedback =
    "INSERT INTO feedback (text, machine_id, app_version, received) VALUES (?, ?, ?, ?)";
inline constexpr std::string_view LatestFeedback =
    "SELECT text, machine_id, app_version, received FROM feedback ORDER BY received DESC, id DESC LIMIT ?";

inline constexpr std::string_view SaveSiteHealth =
    "INSERT INTO site_health (site, last_success, last_failure, last_failure_reason, backed_off_until,"
    " failure_streak) VALUES (?, ?, ?, ?, ?, ?) ON CONFLICT (site) DO UPDATE SET"
    " last_success = excluded.last_success, last_failure = excluded.last_failure,"
    " last_failure_reason = excluded.last_failure_reason, backed_off_until = excluded.backed_off_until,"
    " failure_streak = excluded.failure_streak";
inline constexpr std::string_view SiteHealth =
    "SELECT site, last_success, last_failure, last_failure_reason, backed_off_until, failure_streak"
    " FROM site_health ORDER BY site";

inline constexpr std::string_view AddKeyword =
    "INSERT INTO keywords (keyword, next_due, last_scraped, lease_owner, lease_until) VALUES (?, ?, 0, '', 0)"
    " ON CONFLICT (keyword) DO NOTHING";
/// The due keyword a claim takes; PostgreSQL adds its row lock clause.
inline constexpr std::string_view DueKeyword =
    "SELECT keyword FROM keywords WHERE next_due <= ? AND lease_until <= ? ORDER BY next_due, keyword LIMIT 1";
inline constexpr std::string_view LeaseKeyword =
    "UPDATE keywords SET lease_owner = ?, lease_until = ? WHERE keyword = ?";
inline constexpr std::string_view FinishKeyword =
    "UPDATE keywords SET lease_owner = '', lease_until = 0, last_scraped = ?, next_due = ?"
    " WHERE keyword = ? AND lease_owner = ?";
inline constexpr std::string_view RenewKeyword =
    "UPDATE keywords SET lease_until = ? WHERE keyword = ? AND lease_owner = ?";
inline constexpr std::string_view RemoveKeyword = "DELETE FROM keywords WHERE keyword = ?";
inline constexpr std::string_view Keywords =
    "SELECT keyword, next_due, last_scraped, lease_owner, lease_until FROM keywords ORDER BY keyword";

inline constexpr std::string_view Counts =
    "SELECT (SELECT COUNT(*) FROM deals), (SELECT COUNT(DISTINCT machine_id) FROM rules),"
    " (SELECT COUNT(*) FROM rules), (SELECT COUNT(*) FROM rules WHERE pushable <> 0),"
    " (SELECT COUNT(*) FROM feedback), (SELECT COUNT(*) FROM pushes), (SELECT COUNT(*) FROM keywords)";

inline constexpr std::string_view ReadSchemaVersion = "SELECT version FROM schema_version";
inline constexpr std::string_view FirstSchemaVersion = "INSERT INTO schema_version (version) VALUES (0)";
inline constexpr std::string_view WriteSchemaVersion = "UPDATE schema_version SET version = ?";

/// `statement` with its "?" parameters written $1, $2 … in order, as
/// PostgreSQL takes them. The statements here hold no "?" elsewhere.
std::string numberedParameters(std::string_view statement);

} // namespace tessaro::server::sql
