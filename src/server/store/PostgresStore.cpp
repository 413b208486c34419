/*
 * Keeps the service's deals, prices, rules, pushes, feedback, site health and keyword queue in
 * PostgreSQL through a fixed pool of connections. Every method builds its parameters as text and
 * hands a lambda to withConnection. withConnection borrows an idle connection, wraps the work in a
 * transaction when asked and returns the failure text, which outcome then turns into a
 * StoreResult. open() fills the pool and brings the schema up to CurrentSchemaVersion before it
 * hands out the store.
 */
#include "server/store/PostgresStore.h"

#include "server/store/StoreSchema.h"
#include "server/store/StoreSql.h"

#include <algorithm>
#include <charconv>

namespace tessaro::server {

namespace {

// Serialises schema upgrades of processes that start at the same time; any
// fixed number serves, as long as it is this one.
constexpr std::string_view SchemaLock = "SELECT pg_advisory_xact_lock(7306550148571390)";

// The claim in one statement: the due row is locked, and a row another
// transaction holds is skipped rather than waited for.
constexpr std::string_view ClaimKeyword =
    "UPDATE keywords SET lease_owner = $1, lease_until = $2 WHERE keyword = ("
    "SELECT keyword FROM keywords WHERE next_due <= $3 AND lease_until <= $3 ORDER BY next_due, keyword"
    " LIMIT 1 FOR UPDATE SKIP LOCKED) RETURNING keyword";

// Statements from sql:: that take parameters pass through numberedParameters before they run;
// ClaimKeyword and statements without parameters are used as written.
std::string numbered(std::string_view statement)
{
    return sql::numberedParameters(statement);
}

// Every parameter goes to PostgreSQL as text, and numbers go in decimal.
std::string text(std::int64_t number)
{
    return std::to_string(number);
}

// The shortest decimal text that reads back as the same double, so a price
// compares equal after the round trip through the database.
std::string realText(double number)
{
    char buffer[32];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, number);
    return error == std::errc() ? std::string(buffer, end) : "0";
}

// The column order is id, key, first sight, then the thirteen deal fields in the order addDeals
// writes them; sql::DealColumns must list them the same way.
StoredDeal readDeal(const PgResult& rows, int row)
{
    StoredDeal stored;
    stored.id = rows.number(row, 0);
    stored.key = rows.text(row, 1);
    stored.firstSeen = rows.number(row, 2);
    monitor::FeedDeal& deal = stored.deal;
    int column = 3;
    for (std::string* field : {&deal.title, &deal.dealLink, &deal.priceText, &deal.shopText, &deal.siteText,
                               &deal.directLink, &deal.coupons[0], &deal.coupons[1], &deal.coupons[2],
                               &deal.coupons[3], &deal.description, &deal.updateText, &deal.pictureUrl})
        *field = rows.text(row, column++);
    return stored;
}

// Cells are read from column 2 on and pushable from column 9, so sql::RuleColumns must keep that
// layout; any nonzero number means pushable.
StoredRule readRule(const PgResult& rows, int row)
{
    StoredRule rule;
    rule.machineId = rows.text(row, 0);
    rule.position = static_cast<int>(rows.number(row, 1));
    for (std::size_t i = 0; i < rule.cells.size(); ++i)
        rule.cells[i] = rows.text(row, static_cast<int>(i) + 2);
    rule.pushable = rows.number(row, 9) != 0;
    return rule;
}

// Any failure text wins, and the value gathered so far is dropped.
template <typename T>
StoreResult<T> outcome(const std::string& why, T value)
{
    if (!why.empty())
        return StoreResult<T>::failure(why);
    return StoreResult<T>(std::move(value));
}

} // namespace

PostgresStore::PostgresStore(std::vector<std::unique_ptr<PgConnection>> connections)
    : idle_(std::move(connections))
{
}

StoreResult<std::unique_ptr<ServiceStore>> PostgresStore::open(const std::string& url, int connections)
{
    using Result = StoreResult<std::unique_ptr<ServiceStore>>;
    std::vector<std::unique_ptr<PgConnection>> pool;
    // A count below one still opens one connection. The first connection that fails ends open(),
    // and the connections already made are closed with pool.
    for (int i = 0; i < std::max(1, connections); ++i) {
        auto connection = std::make_unique<PgConnection>(url);
        if (!connection->ok())
            return Result::failure("cannot connect to PostgreSQL: " + connection->lastError());
        pool.push_back(std::move(connection));
    }
    std::unique_ptr<PostgresStore> store(new PostgresStore(std::move(pool)));
    // The store is returned only once its schema is current, so no method runs against an older
    // layout.
    if (std::string why = store->upgradeSchema(); !why.empty())
        return Result::failure("PostgreSQL: " + why);
    return Result(std::move(store));
}

std::string PostgresStore::withConnection(bool transaction, const std::function<std::string(PgConnection&)>& work)
{
    std::unique_ptr<PgConnection> connection;
    {
        std::unique_lock lock(mutex_);
        // Waits with no time limit until another caller returns a connection. work must therefore
        // not call the store again: with every connection borrowed, that inner call would wait for
        // ever.
        returned_.wait(lock, [this] { return !idle_.empty(); });
        connection = std::move(idle_.back());
        idle_.pop_back();
    }
    std::string why;
    // A lost connection is reset here before use, so a connection that broke during an earlier
    // call recovers on its next one.
    if (!connection->ensureOpen()) {
        why = "PostgreSQL connection lost: " + connection->lastError();
    } else if (!transaction) {
        why = work(*connection);
    } else {
        PgResult begin = connection->execute("BEGIN");
        why = begin.ok() ? work(*connection) : begin.error();
        // A failed COMMIT also leads to ROLLBACK, and the ROLLBACK's own result is not checked.
        if (why.empty()) {
            PgResult commit = connection->execute("COMMIT");
            why = commit.error();
        }
        if (!why.empty())
            connection->execute("ROLLBACK");
    }
    {
        std::lock_guard lock(mutex_);
        // The connection goes back to the pool whatever happened, and one waiter is woken after
        // the lock is released.
        idle_.push_back(std::move(connection));
    }
    returned_.notify_one();
    return why;
}

std::string PostgresStore::upgradeSchema()
{
    return withConnection(true, [](PgConnection& db) -> std::string {
        // The advisory lock lasts until the transaction ends. A second process starting at the
        // same time waits here and then reads the version the first one wrote.
        for (std::string_view statement : {SchemaLock, SchemaVersionTable}) {
            if (PgResult result = db.execute(statement); !result.ok())
                return result.error();
        }
        PgResult read = db.execute(sql::ReadSchemaVersion);
        if (!read.ok())
            return read.error();
        int version = 0;
        // Without a version row the schema counts as version 0, and the first row is written.
        if (read.rows() > 0) {
            version = static_cast<int>(read.number(0, 0));
        } else if (PgResult first = db.execute(sql::FirstSchemaVersion); !first.ok()) {
            return first.error();
        }
        if (version > CurrentSchemaVersion)
            return "schema version " + std::to_string(version) + " is newer than this service's "
                + std::to_string(CurrentSchemaVersion);
        const auto& steps = schemaUpgrades(SqlDialect::Postgres);
        // steps[v] takes version v to v+1. From version 2 with current 4, steps[2] and steps[3]
        // run and 4 is written. All steps run in this one transaction, so a failed step undoes the
        // earlier ones too.
        for (; version < CurrentSchemaVersion; ++version) {
            if (PgResult step = db.execute(steps[static_cast<std::size_t>(version)]); !step.ok())
                return "upgrade to schema version " + std::to_string(version + 1) + ": " + step.error();
        }
        // The version is written even when no step ran.
        return db.execute(numbered(sql::WriteSchemaVersion), {text(version)}).error();
    });
}

StoreResult<int> PostgresStore::schemaVersion()
{
    int version = 0;
    const std::string why = withConnection(false, [&](PgConnection& db) -> std::string {
        PgResult read = db.execute(sql::ReadSchemaVersion);
        // A missing row counts as a failure. A failed read returns its error, and outcome discards
        // the 0 read from its empty result.
        if (read.ok() && read.rows() == 0)
            return "no schema version";
        version = static_cast<int>(read.number(0, 0));
        return read.error();
    });
    return outcome(why, version);
}

StoreResult<Done> PostgresStore::ping()
{
    const std::string why = withConnection(false, [](PgConnection& db) { return db.execute("SELECT 1").error(); });
    return outcome(why, Done{});
}

StoreResult<int> PostgresStore::addDeals(const std::vector<monitor::FeedDeal>& deals, StoreTime now)
{
    int added = 0;
    // The statements are numbered once, outside the transaction, and reused for every deal.
    const std::string insert = numbered(sql::InsertDeal);
    const std::string lastPrice = numbered(sql::LastPrice);
    const std::string insertPrice = numbered(sql::InsertPrice);
    // All deals and prices go in one transaction, so a failure anywhere rolls back the deals
    // already written in this call, and the count is then discarded.
    const std::string why = withConnection(true, [&](PgConnection& db) -> std::string {
        for (const monitor::FeedDeal& deal : deals) {
            const std::string key = storableText(dealKey(deal));
            // A deal whose key is empty or longer than MaxDealKeyBytes is skipped without an
            // error.
            if (key.empty() || key.size() > MaxDealKeyBytes)
                continue;
            // The parameter order is key, time, then the thirteen fields in readDeal's column
            // order.
            std::vector<std::string> values{key, text(now)};
            for (const std::string* field :
                 {&deal.title, &deal.dealLink, &deal.priceText, &deal.shopText, &deal.siteText, &deal.directLink,
                  &deal.coupons[0], &deal.coupons[1], &deal.coupons[2], &deal.coupons[3], &deal.description,
                  &deal.updateText, &deal.pictureUrl})
                values.push_back(storableText(*field));
            PgResult result = db.execute(insert, values);
            if (!result.ok())
                return result.error();
            // added sums the rows each insert reports as changed, so a deal the insert does not
            // write adds 0.
            added += static_cast<int>(result.affected());

            const std::optional<DealPrice> price = dealPrice(deal);
            if (!price)
                continue;
            const std::string item = storableText(price->item);
            const std::string site = storableText(deal.siteText);
            PgResult last = db.execute(lastPrice, {item, site});
            if (!last.ok())
                return last.error();
            // A price is skipped when the last price recorded for this item on this site is the
            // same double and is less than PriceRepeatMs old. Exact comparison works because
            // realText writes prices so that they read back unchanged.
            if (last.rows() == 1 && last.real(0, 0) == price->price && now - last.number(0, 1) < PriceRepeatMs)
                continue;
            if (PgResult kept = db.execute(insertPrice, {item, text(now), realText(price->price), site}); !kept.ok())
                return kept.error();
        }
        return {};
    });
    return outcome(why, added);
}

StoreResult<std::vector<PricePoint>> PostgresStore::priceHistory(std::string_view item, StoreTime since)
{
    std::vector<PricePoint> points;
    const std::string why = withConnection(false, [&](PgConnection& db) -> std::string {
        PgResult rows = db.execute(numbered(sql::PriceHistory), {storableText(item), text(since)});
        // The columns are time, price and site; a failed query has no rows and returns its error.
        for (int row = 0; row < rows.rows(); ++row)
            points.push_back({rows.number(row, 0), rows.real(row, 1), rows.text(row, 2)});
        return rows.error();
    });
    return outcome(why, std::move(points));
}

StoreResult<std::vector<std::optional<PriceLow>>> PostgresStore::lowestPrices(const std::vector<std::string>& items,
                                                                               StoreTime since)
{
    std::vector<std::optional<PriceLow>> lows;
    const std::string select = numbered(sql::LowestPrice);
    const std::string why = withConnection(false, [&](PgConnection& db) -> std::string {
        // Runs one query per item on the same connection, without a transaction. lows stays
        // parallel to items, holding nothing where an item has no price since `since`.
        lows.reserve(items.size());
        for (const std::string& item : items) {
            PgResult row = db.execute(select, {storableText(item), text(since)});
            if (!row.ok())
                return row.error();
            // isNull also covers a missing row, since it answers true outside the result.
            if (row.isNull(0, 0))
                lows.emplace_back();
            else
                lows.push_back(PriceLow{row.real(0, 0), row.number(0, 1)});
        }
        return {};
    });
    return outcome(why, std::move(lows));
}

StoreResult<std::vector<StoredDeal>> PostgresStore::readDeals(std::string_view tail,
                                                              std::vector<std::string> parameters)
{
    std::vector<StoredDeal> deals;
    // tail supplies everything after the column list, and its placeholders must match
    // `parameters`.
    const std::string statement = numbered("SELECT " + std::string(sql::DealColumns) + std::string(tail));
    const std::string why = withConnection(false, [&](PgConnection& db) -> std::string {
        PgResult rows = db.execute(statement, parameters);
        for (int row = 0; row < rows.rows(); ++row)
            deals.push_back(readDeal(rows, row));
        return rows.error();
    });
    return outcome(why, std::move(deals));
}

StoreResult<std::vector<StoredDeal>> PostgresStore::newestDeals(int limit)
{
    return readDeals(sql::NewestDealsTail, {text(limit)});
}

StoreResult<std::vector<StoredDeal>> PostgresStore::dealsAfter(std::int64_t afterId, int limit)
{
    return readDeals(sql::DealsAfterTail, {text(afterId), text(limit)});
}

StoreResult<DealsVersion> PostgresStore::dealsVersion()
{
    DealsVersion version;
    const std::string why = withConnection(false, [&](PgConnection& db) -> std::string {
        PgResult row = db.execute(sql::DealsVersion);
        // Both numbers come from the first row; a failed read leaves them 0 and returns its error.
        version = {row.number(0, 0), row.number(0, 1)};
        return row.error();
    });
    return outcome(why, version);
}

StoreResult<Done> PostgresStore::replaceRules(std::string_view machineId, const std::vector<StoredRule>& rules)
{
    const std::string id = storableText(machineId);
    const std::string insert = numbered(sql::InsertRule);
    // The delete and the inserts share one transaction, so other connections see either the old
    // rules or the whole new set.
    const std::string why = withConnection(true, [&](PgConnection& db) -> std::string {
        if (PgResult removed = db.execute(numbered(sql::DeleteRules), {id}); !removed.ok())
            return removed.error();
        int position = 0;
        for (const StoredRule& rule : rules) {
            // Positions are renumbered from 0 in the order given; StoredRule::position is not
            // read.
            std::vector<std::string> values{id, text(position++)};
            for (const std::string& cell : rule.cells)
                values.push_back(storableText(cell));
            values.push_back(rule.pushable ? "1" : "0");
            if (PgResult added = db.execute(insert, values); !added.ok())
                return added.error();
        }
        return {};
    });
    return outcome(why, Done{});
}

StoreResult<std::vector<StoredRule>> PostgresStore::readRules(std::string_view tail,
                                                              std::vector<std::string> parameters)
{
    std::vector<StoredRule> rules;
    const std::string statement = numbered("SELECT " + std::string(sql::RuleColumns) + std::string(tail));
    const std::string why = withConnection(false, [&](PgConnection& db) -> std::string {
        PgResult rows = db.execute(statement, parameters);
        for (int row = 0; row < rows.rows(); ++row)
            rules.push_back(readRule(rows, row));
        return rows.error();
    });
    return outcome(why, std::move(rules));
}

StoreResult<std::vector<StoredRule>> PostgresStore::rulesOf(std::string_view machineId)
{
    return readRules(sql::RulesOfTail, {storableText(machineId)});
}

StoreResult<std::vector<StoredRule>> PostgresStore::allRules()
{
    return readRules(sql::AllRulesTail, {});
}

StoreResult<bool> PostgresStore::recordPush(std::string_view ruleKey, std::string_view dealKey,
                                            std::string_view channel, StoreTime now)
{
    bool won = false;
    const std::string why = withConnection(false, [&](PgConnection& db) -> std::string {
        // One statement is one transaction; the unique key decides between
        // processes that record the same pair at the same moment.
        PgResult inserted = db.execute(numbered(sql::InsertPush), {storableText(ruleKey), storableText(dealKey),
                                                                   storableText(channel), text(now)});
        // won is true only when the insert reports exactly one row added.
        won = inserted.ok() && inserted.affected() == 1;
        return inserted.error();
    });
    return outcome(why, won);
}

StoreResult<Done> PostgresStore::addFeedback(const FeedbackRecord& feedback)
{
    const std::string why = withConnection(false, [&](PgConnection& db) {
        return db
            .execute(numbered(sql::InsertFeedback), {storableText(feedback.text), storableText(feedback.machineId),
                                                     storableText(feedback.appVersion), text(feedback.received)})
            .error();
    });
    return outcome(why, Done{});
}

StoreResult<std::vector<FeedbackRecord>> PostgresStore::latestFeedback(int limit)
{
    std::vector<FeedbackRecord> messages;
    const std::string why = withConnection(false, [&](PgConnection& db) -> std::string {
        PgResult rows = db.execute(numbered(sql::LatestFeedback), {text(limit)});
        for (int row = 0; row < rows.rows(); ++row)
            messages.push_back({rows.text(row, 0), rows.text(row, 1), rows.text(row, 2), rows.number(row, 3)});
        return rows.error();
    });
    return outcome(why, std::move(messages));
}

StoreResult<Done> PostgresStore::saveSiteHealth(const SiteHealth& health)
{
    const std::string why = withConnection(false, [&](PgConnection& db) {
        // The parameter order is site, last success, last failure, reason, backed-off time and
        // streak.
        return db
            .execute(numbered(sql::SaveSiteHealth),
                     {storableText(health.site), text(health.lastSuccess), text(health.lastFailure),
                      storableText(health.lastFailureReason), text(health.backedOffUntil),
                      text(health.failureStreak)})
            .error();
    });
    return outcome(why, Done{});
}

StoreResult<std::vector<SiteHealth>> PostgresStore::siteHealth()
{
    std::vector<SiteHealth> sites;
    const std::string why = withConnection(false, [&](PgConnection& db) -> std::string {
        PgResult rows = db.execute(sql::SiteHealth);
        for (int row = 0; row < rows.rows(); ++row)
            sites.push_back({rows.text(row, 0), rows.number(row, 1), rows.number(row, 2), rows.text(row, 3),
                             rows.number(row, 4), static_cast<int>(rows.number(row, 5))});
        return rows.error();
    });
    return outcome(why, std::move(sites));
}

StoreResult<Done> PostgresStore::addKeywords(const std::vector<std::string>& keywords, StoreTime now)
{
    const std::string insert = numbered(sql::AddKeyword);
    const std::string why = withConnection(true, [&](PgConnection& db) -> std::string {
        for (const std::string& keyword : keywords) {
            // Every keyword is added with the same `now`, all in one transaction.
            if (PgResult added = db.execute(insert, {storableText(keyword), text(now)}); !added.ok())
                return added.error();
        }
        return {};
    });
    return outcome(why, Done{});
}

StoreResult<std::optional<std::string>> PostgresStore::claimKeyword(std::string_view owner, StoreTime now,
                                                                     std::int64_t leaseMs)
{
    std::optional<std::string> claimed;
    const std::string why = withConnection(false, [&](PgConnection& db) -> std::string {
        // $1 is the owner, $2 the end of the lease and $3 now; a keyword is due when next_due and
        // lease_until are both at or before now. Example: now 1000 with leaseMs 60000 writes
        // lease_until 61000, so no other claim picks the keyword until then.
        PgResult row = db.execute(ClaimKeyword, {storableText(owner), text(now + leaseMs), text(now)});
        // No due row is not an error: claimed just stays empty.
        if (row.ok() && row.rows() == 1)
            claimed = row.text(0, 0);
        return row.error();
    });
    return outcome(why, claimed);
}

StoreResult<bool> PostgresStore::finishKeyword(std::string_view keyword, std::string_view owner, StoreTime now,
                                               StoreTime nextDue)
{
    bool held = false;
    const std::string why = withConnection(false, [&](PgConnection& db) -> std::string {
        PgResult updated = db.execute(numbered(sql::FinishKeyword),
                                      {text(now), text(nextDue), storableText(keyword), storableText(owner)});
        // held is true only when exactly one row was updated, so no match gives false rather than
        // an error.
        held = updated.ok() && updated.affected() == 1;
        return updated.error();
    });
    return outcome(why, held);
}

StoreResult<bool> PostgresStore::renewKeyword(std::string_view keyword, std::string_view owner, StoreTime until)
{
    bool held = false;
    const std::string why = withConnection(false, [&](PgConnection& db) -> std::string {
        PgResult updated =
            db.execute(numbered(sql::RenewKeyword), {text(until), storableText(keyword), storableText(owner)});
        // As in finishKeyword, only exactly one updated row counts as held.
        held = updated.ok() && updated.affected() == 1;
        return updated.error();
    });
    return outcome(why, held);
}

StoreResult<Done> PostgresStore::removeKeywords(const std::vector<std::string>& keywords)
{
    const std::string remove = numbered(sql::RemoveKeyword);
    // All removals share one transaction, so one failure keeps every keyword.
    const std::string why = withConnection(true, [&](PgConnection& db) -> std::string {
        for (const std::string& keyword : keywords) {
            if (PgResult removed = db.execute(remove, {storableText(keyword)}); !removed.ok())
                return removed.error();
        }
        return {};
    });
    return outcome(why, Done{});
}

StoreResult<std::vector<KeywordState>> PostgresStore::keywords()
{
    std::vector<KeywordState> keywords;
    const std::string why = withConnection(false, [&](PgConnection& db) -> std::string {
        PgResult rows = db.execute(sql::Keywords);
        for (int row = 0; row < rows.rows(); ++row)
            keywords.push_back({rows.text(row, 0), rows.number(row, 1), rows.number(row, 2), rows.text(row, 3),
                                rows.number(row, 4)});
        return rows.error();
    });
    return outcome(why, std::move(keywords));
}

StoreResult<StoreCounts> PostgresStore::counts()
{
    StoreCounts counts;
    const std::string why = withConnection(false, [&](PgConnection& db) -> std::string {
        PgResult row = db.execute(sql::Counts);
        // Seven counts come from the one row, in StoreCounts' field order; a failed read leaves
        // them 0.
        counts = {row.number(0, 0), row.number(0, 1), row.number(0, 2), row.number(0, 3),
                  row.number(0, 4), row.number(0, 5), row.number(0, 6)};
        return row.error();
    });
    return outcome(why, counts);
}

} // namespace tessaro::server
