#include "server/store/StoreSchema.h"

namespace tessaro::server {

namespace {

// Version 1. The same tables in both dialects; only the type of the
// growing deal and feedback ids differs. Times are milliseconds since the
// Unix epoch. Rules keep their seven cells as uploaded; `pushable` is 0 for
// a rule that alerts on the desktop only. The deal's columns are written out
// here, not taken from the statements' column table: this step made the
// databases that exist and must stay as it was.
constexpr std::string_view DealsV1 =
    " deal_key TEXT NOT NULL UNIQUE, first_seen BIGINT NOT NULL,"
    " title TEXT NOT NULL, deal_link TEXT NOT NULL, price TEXT NOT NULL, shop TEXT NOT NULL,"
    " site TEXT NOT NULL, direct_link TEXT NOT NULL, coupon1 TEXT NOT NULL, coupon2 TEXT NOT NULL,"
    " coupon3 TEXT NOT NULL, coupon4 TEXT NOT NULL, description TEXT NOT NULL, update_text TEXT NOT NULL,"
    " picture TEXT NOT NULL);"
    "CREATE INDEX deals_newest ON deals (first_seen DESC, id DESC);";

constexpr std::string_view FeedbackV1 =
    " text TEXT NOT NULL, machine_id TEXT NOT NULL, app_version TEXT NOT NULL, received BIGINT NOT NULL);";

constexpr std::string_view TablesV1 =
    "CREATE TABLE rules ("
    " machine_id TEXT NOT NULL, position INTEGER NOT NULL,"
    " words TEXT NOT NULL, exclude_words TEXT NOT NULL, min_price TEXT NOT NULL, max_price TEXT NOT NULL,"
    " sites TEXT NOT NULL, shops TEXT NOT NULL, push_target TEXT NOT NULL, pushable INTEGER NOT NULL,"
    " PRIMARY KEY (machine_id, position));"
    "CREATE TABLE pushes ("
    " rule_key TEXT NOT NULL, deal_key TEXT NOT NULL, channel TEXT NOT NULL, sent_at BIGINT NOT NULL,"
    " PRIMARY KEY (rule_key, deal_key));"
    "CREATE TABLE site_health ("
    " site TEXT PRIMARY KEY, last_success BIGINT NOT NULL, last_failure BIGINT NOT NULL,"
    " last_failure_reason TEXT NOT NULL, backed_off_until BIGINT NOT NULL, failure_streak INTEGER NOT NULL);"
    "CREATE TABLE keywords ("
    " keyword TEXT PRIMARY KEY, next_due BIGINT NOT NULL, last_scraped BIGINT NOT NULL,"
    " lease_owner TEXT NOT NULL, lease_until BIGINT NOT NULL);"
    "CREATE INDEX keywords_due ON keywords (next_due);";

// Version 2: every price seen for an item (client::itemKey), with the
// time and the deal site, read by item over a span of time.
constexpr std::string_view PricesV2 =
    "CREATE TABLE prices (item TEXT NOT NULL, seen BIGINT NOT NULL, price DOUBLE PRECISION NOT NULL,"
    " site TEXT NOT NULL);"
    "CREATE INDEX prices_item_seen ON prices (item, seen);";

// Version 3: pushes sent to each push target in each hour (hours since the
// epoch), counted across every process on the database.
constexpr std::string_view TargetPushesV3 =
    "CREATE TABLE target_pushes (target TEXT NOT NULL, hour BIGINT NOT NULL, sent INTEGER NOT NULL,"
    " PRIMARY KEY (target, hour));"
    "CREATE INDEX target_pushes_hour ON target_pushes (hour);";

// Version 4: access keys, kept as a salted hash, and which key holds each
// machine id's rules. A name is never reused, so the machine ids of a
// revoked key stay closed to every other key.
constexpr std::string_view AccessKeysV4 =
    "CREATE TABLE access_keys (name TEXT PRIMARY KEY, salt TEXT NOT NULL, digest TEXT NOT NULL,"
    " created BIGINT NOT NULL, revoked BIGINT NOT NULL);"
    "CREATE TABLE machine_owners (machine_id TEXT PRIMARY KEY, key_name TEXT NOT NULL, claimed BIGINT NOT NULL);"
    "CREATE INDEX machine_owners_key ON machine_owners (key_name);";

// Version 5: who each scraped word is scraped for (an owner's words,
// replaced at each upload, named by the word's short key so that a long word
// is not copied per owner) and the owners' turns, which the claims take in
// order; the indexes that retention deletes by (pushes by time and by deal,
// prices by time, feedback by time); feedback keeps its client, bounded per
// client over a span of time.
constexpr std::string_view OwnersV5 =
    "ALTER TABLE keywords ADD COLUMN word_key TEXT NOT NULL DEFAULT '';"
    "CREATE INDEX keywords_word_key ON keywords (word_key);"
    "CREATE TABLE keyword_owners (word_key TEXT NOT NULL, owner TEXT NOT NULL, PRIMARY KEY (word_key, owner));"
    "CREATE INDEX keyword_owners_owner ON keyword_owners (owner);"
    "CREATE TABLE scrape_owners (owner TEXT PRIMARY KEY, turn BIGINT NOT NULL);"
    "CREATE INDEX scrape_owners_turn ON scrape_owners (turn);"
    "CREATE INDEX pushes_sent ON pushes (sent_at);"
    "CREATE INDEX pushes_deal ON pushes (deal_key);"
    "CREATE INDEX prices_seen ON prices (seen);"
    "ALTER TABLE feedback ADD COLUMN client TEXT NOT NULL DEFAULT '';"
    "CREATE INDEX feedback_received ON feedback (received);"
    "CREATE INDEX feedback_client ON feedback (client, received);";

// Version 6: an item's prices read from the index alone, in the order the
// histories are given (by time, then site): a pass's verdicts read the 90-day
// histories of hundreds of items at once. It serves every read the index of
// version 2 served, which goes.
constexpr std::string_view PriceHistoryIndexV6 =
    "CREATE INDEX prices_item_history ON prices (item, seen, site, price);"
    "DROP INDEX prices_item_seen;";

// Version 7: the last alert of each item (client::itemKey) for each rule,
// so that the posts of one item on several sites alert a rule once until it
// is cheaper by the drop; the price is -1 when the deal showed none.
constexpr std::string_view ItemAlertsV7 =
    "CREATE TABLE item_alerts (rule_key TEXT NOT NULL, item TEXT NOT NULL, price DOUBLE PRECISION NOT NULL,"
    " alerted BIGINT NOT NULL, PRIMARY KEY (rule_key, item));"
    "CREATE INDEX item_alerts_alerted ON item_alerts (alerted);";

} // namespace

std::vector<std::string> schemaUpgrades(const SqlDialect& dialect)
{
    const std::string id(dialect.growingId);
    std::string v1 = "CREATE TABLE deals (id " + id + "," + std::string(DealsV1);
    v1 += "CREATE TABLE feedback (id " + id + "," + std::string(FeedbackV1);
    v1 += TablesV1;
    static_assert(CurrentSchemaVersion == 7, "add the upgrade step of the new version here");
    return {std::move(v1),
            std::string(PricesV2),
            std::string(TargetPushesV3),
            std::string(AccessKeysV4),
            std::string(OwnersV5),
            std::string(PriceHistoryIndexV6),
            std::string(ItemAlertsV7)};
}

} // namespace tessaro::server
