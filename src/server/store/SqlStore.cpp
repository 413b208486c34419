/*
 * Implements the service's store over a pool of SqlConnection objects, with one SqlDialect
 * supplying each database's differences. lend takes an idle connection under a mutex, waiting on a
 * condition variable when none is free, reopens it, and runs a piece of work either bare or
 * between the dialect's begin statement and COMMIT, rolling back on any failure. read, write and
 * writeOne choose which of the two; eachRow, readRows and changeRows build on them, and the public
 * methods build on those. Failures travel as text, where empty means success, until outcome turns
 * them into a StoreResult. open must upgrade the schema before the store is handed out.
 */
#include "server/store/SqlStore.h"

#include "server/store/StoreSchema.h"
#include "server/store/StoreSql.h"

#include <algorithm>
#include <array>
#include <set>
#include <unordered_map>

namespace tessaro::server {

namespace {

// Ties the number of rule cell columns to the number of cells in MonitorLineCells at compile time;
// readRule and writeRules both index cells by position, so adding a cell on one side only fails to
// build.
static_assert(sql::RuleCellColumns.size() == std::tuple_size_v<monitor::MonitorLineCells>);

// Puts the operation's label before the statement's error text, as in "add deals: " followed by
// the error. The result is never empty, even when the statement reports no error, so callers can
// treat it as a failure.
std::string failed(std::string_view what, const SqlStatement& statement)
{
    return std::string(what) + ": " + statement.error();
}

// Reads columns in a fixed order: 0 the row id, 1 the deal key, 2 the first-seen time, then every
// member of sql::DealMembers from column 3 on. The query must select them in that order, which
// sql::dealColumns provides to newestDeals and dealsAfter.
StoredDeal readDeal(const SqlStatement& row)
{
    StoredDeal stored;
    stored.id = row.number(0);
    stored.key = row.text(1);
    stored.firstSeen = row.number(2);
    int column = 3;
    for (const sql::DealColumn& member : sql::DealMembers)
        member.of(stored.deal) = row.text(column++);
    return stored;
}

// Reads column 0 as the machine id and column 1 as the position, then the cells from column 2 on.
// The pushable flag comes right after the last cell; with N cells it is column N + 2, and any
// nonzero value reads as true.
StoredRule readRule(const SqlStatement& row)
{
    StoredRule rule;
    rule.machineId = row.text(0);
    rule.position = static_cast<int>(row.number(1));
    for (std::size_t i = 0; i < rule.cells.size(); ++i)
        rule.cells[i] = row.text(static_cast<int>(i) + 2);
    rule.pushable = row.number(static_cast<int>(rule.cells.size()) + 2) != 0;
    return rule;
}

// Builds the point from columns 0 to 2 in the order of its members; the query must select them in
// that order.
PricePoint readPricePoint(const SqlStatement& row)
{
    return {row.number(0), row.real(1), row.text(2)};
}

// Builds the record from five columns in the order of its members, the fourth being a number and
// the rest text.
FeedbackRecord readFeedback(const SqlStatement& row)
{
    return {row.text(0), row.text(1), row.text(2), row.number(3), row.text(4)};
}

// Maps six columns to the members in order; the last is narrowed to int, as the failure streak is
// passed back as an int.
SiteHealth readSiteHealth(const SqlStatement& row)
{
    return {row.text(0), row.number(1), row.number(2), row.text(3), row.number(4), static_cast<int>(row.number(5))};
}

KeywordState readKeyword(const SqlStatement& row)
{
    // Maps five columns to the members in order; the query must keep that order.
    return {row.text(0), row.number(1), row.number(2), row.text(3), row.number(4)};
}

// One number that a query gives in its one row.
std::string countOf(SqlStatement& query, std::initializer_list<SqlValue> parameters, std::string_view what,
                    std::int64_t& count)
{
    // A query that runs but yields no row also fails here. failed never returns empty text, so a
    // missing row is never taken for a count of zero.
    if (!query.execute(parameters) || !query.next())
        return failed(what, query);
    count = query.number(0);
    return {};
}

// What a record of each kind is deleted by: its table, and the condition of
// a record older than the cut-off.
struct RetainedRows {
    // Goes into both the DELETE and its subquery; olderThan holds the one "?" that pruneOlderThan
    // binds to the cut-off, ahead of the batch limit.
    std::string_view table;
    std::string_view olderThan;
};

// Names the table and age condition for each kind of retained record. For deals the condition also
// keeps a deal while any push names its key.
RetainedRows retainedRows(Retained kind)
{
    switch (kind) {
    case Retained::Deals:
        // A kept push names its deal: the deal stays until the push goes.
        return {"deals",
                "first_seen < ? AND NOT EXISTS (SELECT 1 FROM pushes WHERE pushes.deal_key = deals.deal_key)"};
    case Retained::Pushes:
        return {"pushes", "sent_at < ?"};
    case Retained::Prices:
        return {"prices", "seen < ?"};
    case Retained::Feedback:
        return {"feedback", "received < ?"};
    case Retained::ItemAlerts:
        return {"item_alerts", "alerted < ?"};
    }
    // Reached only for a value that no case names; it falls back to the feedback rule.
    return {"feedback", "received < ?"};
}

// Empty text means success and wraps the value; otherwise the value is dropped and only the
// failure is kept, even if work filled it in part.
template <typename T>
StoreResult<T> outcome(const std::string& why, T value)
{
    if (!why.empty())
        return StoreResult<T>::failure(why);
    return StoreResult<T>(std::move(value));
}

} // namespace

// Every connection starts out idle; lend is the only path that hands one out.
SqlStore::SqlStore(const SqlDialect& dialect, std::vector<std::unique_ptr<SqlConnection>> connections)
    : dialect_(dialect), idle_(std::move(connections))
{
}

// Builds the store and brings its schema up to date, failing rather than returning a store the
// service cannot use.
StoreResult<std::unique_ptr<ServiceStore>> SqlStore::open(const SqlDialect& dialect,
                                                          std::vector<std::unique_ptr<SqlConnection>> connections)
{
    using Result = StoreResult<std::unique_ptr<ServiceStore>>;
    // With no connection, lend would wait forever for an idle one, so an empty pool is refused
    // here.
    if (connections.empty())
        return Result::failure("no connection to the database");
    std::unique_ptr<SqlStore> store(new SqlStore(dialect, std::move(connections)));
    // The upgrade runs before any caller can reach the store, so every other method sees the
    // current schema.
    if (std::string why = store->upgradeSchema(); !why.empty())
        return Result::failure(why);
    return Result(std::move(store));
}

std::string SqlStore::backendName() const
{
    return std::string(dialect_.name);
}

// Lends one connection to work, so at most as many pieces of work run at once as the pool holds.
// With transaction set, the work runs between the dialect's beginWrite and COMMIT. If the begin,
// the work or the COMMIT fails, ROLLBACK runs and its own result is ignored, so the first failure
// is what the caller gets. The connection goes back to the pool whether or not the work succeeded.
std::string SqlStore::lend(bool transaction, const Work& work)
{
    std::unique_ptr<SqlConnection> connection;
    {
        std::unique_lock lock(mutex_);
        // The predicate guards against spurious wakeups and against a connection taken by another
        // waiter first.
        returned_.wait(lock, [this] { return !idle_.empty(); });
        connection = std::move(idle_.back());
        idle_.pop_back();
    }
    // Each use first reopens the connection; if that fails, the work never runs and its failure is
    // returned.
    std::string why = connection->reopen();
    if (why.empty() && !transaction) {
        why = work(*connection);
    } else if (why.empty()) {
        why = connection->run(dialect_.beginWrite);
        if (why.empty())
            why = work(*connection);
        if (why.empty())
            why = connection->run("COMMIT");
        // This also runs when the begin statement itself failed, so no connection goes back to the
        // pool with a transaction left open.
        if (!why.empty())
            connection->run("ROLLBACK");
    }
    {
        std::lock_guard lock(mutex_);
        idle_.push_back(std::move(connection));
    }
    // A connection has just gone back to the pool, so one waiting lender can go on.
    returned_.notify_one();
    return why;
}

// Runs work with no transaction of its own, so each statement stands alone.
std::string SqlStore::read(const Work& work)
{
    return lend(false, work);
}

// Runs work in one write transaction: either all of its changes commit or none do.
std::string SqlStore::write(const Work& work)
{
    return lend(true, work);
}

// A write of one statement gets its own transaction only where the dialect asks for one, for the
// reason SqlDialect gives for singleWritesInTransaction.
std::string SqlStore::writeOne(const Work& work)
{
    return lend(dialect_.singleWritesInTransaction, work);
}

// Statements are written with "?" placeholders; for a dialect with numbered parameters,
// sql::numberedParameters rewrites the statement before it is prepared.
std::unique_ptr<SqlStatement> SqlStore::prepare(SqlConnection& db, std::string_view statement) const
{
    if (dialect_.numberedParameters)
        return db.prepare(sql::numberedParameters(statement));
    return db.prepare(statement);
}

// Runs one statement and hands each of its rows to take. After next() returns false, the error
// text tells the end of the rows apart from a step that failed; only an empty error means every
// row was read.
std::string SqlStore::eachRow(SqlConnection& db, std::string_view statement,
                              std::initializer_list<SqlValue> parameters, std::string_view what,
                              const std::function<void(const SqlStatement&)>& take) const
{
    const std::unique_ptr<SqlStatement> query = prepare(db, statement);
    if (!query->execute(parameters))
        return failed(what, *query);
    while (query->next())
        take(*query);
    return query->error().empty() ? std::string() : failed(what, *query);
}

// Collects the rows of one statement read outside a transaction, turning each into a T through
// take. On failure, outcome drops any rows read before it.
template <typename T>
StoreResult<std::vector<T>> SqlStore::readRows(std::string_view statement, std::initializer_list<SqlValue> parameters,
                                               std::string_view what, T (*take)(const SqlStatement&))
{
    std::vector<T> rows;
    const std::string why = read([&](SqlConnection& db) {
        return eachRow(db, statement, parameters, what, [&](const SqlStatement& row) { rows.push_back(take(row)); });
    });
    return outcome(why, std::move(rows));
}

// Runs one changing statement through writeOne and returns how many rows it changed. Callers
// compare that count with 1 to learn whether their row was the one written.
StoreResult<std::int64_t> SqlStore::changeRows(std::string_view statement, std::initializer_list<SqlValue> parameters,
                                               std::string_view what)
{
    std::int64_t changed = 0;
    const std::string why = writeOne([&](SqlConnection& db) -> std::string {
        const std::unique_ptr<SqlStatement> change = prepare(db, statement);
        if (!change->execute(parameters))
            return failed(what, *change);
        changed = change->changes();
        return {};
    });
    return outcome(why, changed);
}

// Runs the whole upgrade in one write transaction, so a failed step rolls every step back and
// leaves the stored version as it was. Step i of schemaUpgrades moves the schema from version i to
// i + 1: from a stored 2 and a current 4, steps 2 and 3 run and then 4 is written. steps must
// therefore hold an entry for every version below CurrentSchemaVersion.
std::string SqlStore::upgradeSchema()
{
    return write([this](SqlConnection& db) -> std::string {
        // Taken first, before any table is touched, so a second process that starts at the same
        // time waits here and then finds the schema already upgraded.
        if (!dialect_.schemaLock.empty()) {
            if (std::string why = db.run(dialect_.schemaLock); !why.empty())
                return why;
        }
        if (std::string why = db.run(SchemaVersionTable); !why.empty())
            return why;
        int version = 0;
        {
            const std::unique_ptr<SqlStatement> stored = prepare(db, sql::ReadSchemaVersion);
            if (!stored->execute({}))
                return failed("schema version", *stored);
            // When there is no row and no error, the table is new: the first version row is
            // written and the upgrade starts from version 0.
            if (stored->next()) {
                version = static_cast<int>(stored->number(0));
            } else if (!stored->error().empty()) {
                return failed("schema version", *stored);
            } else if (std::string why = db.run(sql::FirstSchemaVersion); !why.empty()) {
                return "schema version: " + why;
            }
        }
        // A database already upgraded by a newer service is refused instead of being run with the
        // wrong schema.
        if (version > CurrentSchemaVersion)
            return "schema version " + std::to_string(version) + " is newer than this service's "
                 + std::to_string(CurrentSchemaVersion);
        const std::vector<std::string> steps = schemaUpgrades(dialect_);
        for (; version < CurrentSchemaVersion; ++version) {
            if (std::string why = db.run(steps[static_cast<std::size_t>(version)]); !why.empty())
                return "upgrade to schema version " + std::to_string(version + 1) + ": " + why;
        }
        // The version is written even when no step ran, and a failed write rolls the transaction
        // back.
        const std::unique_ptr<SqlStatement> upgraded = prepare(db, sql::WriteSchemaVersion);
        return upgraded->execute({version}) ? std::string() : failed("schema version", *upgraded);
    });
}

// If several rows are stored, the last one read wins. With no row at all this fails rather than
// reporting version 0.
StoreResult<int> SqlStore::schemaVersion()
{
    std::optional<int> version;
    const std::string why = read([&](SqlConnection& db) {
        return eachRow(db, sql::ReadSchemaVersion, {}, "schema version",
                       [&](const SqlStatement& row) { version = static_cast<int>(row.number(0)); });
    });
    if (why.empty() && !version)
        return StoreResult<int>::failure("schema version: none is stored");
    return outcome(why, version.value_or(0));
}

// The rows are discarded: success means a connection could be reopened and a query run to its end.
StoreResult<Done> SqlStore::ping()
{
    const std::string why =
        read([&](SqlConnection& db) { return eachRow(db, sql::Ping, {}, "ping", [](const SqlStatement&) {}); });
    return outcome(why, Done{});
}

// The probe statement must change exactly one row; changing none is reported as the schema version
// row being missing.
StoreResult<Done> SqlStore::probeWrite()
{
    const StoreResult<std::int64_t> written = changeRows(sql::ProbeWrite, {}, "write probe");
    if (!written)
        return StoreResult<Done>::failure(written.error());
    if (*written != 1)
        return StoreResult<Done>::failure("write probe: the schema version row is missing");
    return Done{};
}

// Adds a batch of feed deals and their prices in one write transaction, with each statement
// prepared once and reused for every deal. It returns how many deal rows were written, so a deal
// whose insert writes no row adds nothing to the count.
StoreResult<int> SqlStore::addDeals(const std::vector<monitor::FeedDeal>& deals, StoreTime now)
{
    int added = 0;
    const std::string why = write([&](SqlConnection& db) -> std::string {
        const std::unique_ptr<SqlStatement> insert = prepare(db, sql::insertDeal());
        const std::unique_ptr<SqlStatement> lastPrice = prepare(db, sql::LastPrice);
        const std::unique_ptr<SqlStatement> insertPrice = prepare(db, sql::InsertPrice);
        std::array<std::string, sql::DealMembers.size()> texts;
        std::vector<SqlValue> values;
        values.reserve(2 + texts.size());
        for (const monitor::FeedDeal& deal : deals) {
            const std::string key = storableText(dealKey(deal));
            // A deal whose key is empty or longer than MaxDealKeyBytes once made storable is
            // skipped without failing the batch and is not counted.
            if (key.empty() || key.size() > MaxDealKeyBytes)
                continue;
            // Parameters are the key and the time, followed by each member of sql::DealMembers in
            // order, the same order the insert statement names its columns.
            values.assign({SqlValue(key), SqlValue(now)});
            for (std::size_t i = 0; i < texts.size(); ++i) {
                texts[i] = storableText(sql::DealMembers[i].of(deal));
                values.emplace_back(texts[i]);
            }
            if (!insert->execute(values))
                return failed("add deals", *insert);
            added += static_cast<int>(insert->changes());

            // Only deals with a price add a price row; the deal itself has already been written
            // either way.
            const std::optional<DealPrice> price = dealPrice(deal);
            if (!price)
                continue;
            const std::string item = storableText(price->item);
            const std::string site = storableText(deal.siteText);
            if (!lastPrice->execute({item, site}))
                return failed("add deals", *lastPrice);
            // A price is not stored again when the latest stored price for this item and site is
            // equal and is less than PriceRepeatMs old. A changed price, or an equal one at least
            // that old, adds a row.
            if (lastPrice->next() && lastPrice->real(0) == price->price && now - lastPrice->number(1) < PriceRepeatMs)
                continue;
            // next() returning false may mean no earlier price or a failed step; only an empty
            // error lets the insert go ahead.
            if (!lastPrice->error().empty())
                return failed("add deals", *lastPrice);
            if (!insertPrice->execute({item, now, price->price, site}))
                return failed("add deals", *insertPrice);
        }
        return {};
    });
    return outcome(why, added);
}

// Selects with sql::dealColumns so that readDeal finds the columns in its order; the tail takes
// the limit.
StoreResult<std::vector<StoredDeal>> SqlStore::newestDeals(int limit)
{
    return readRows("SELECT " + sql::dealColumns() + std::string(sql::NewestDealsTail), {limit}, "read deals",
                    &readDeal);
}

// Reads deals past afterId, so a caller can page through deals using the last id it has seen.
StoreResult<std::vector<StoredDeal>> SqlStore::dealsAfter(std::int64_t afterId, int limit)
{
    return readRows("SELECT " + sql::dealColumns() + std::string(sql::DealsAfterTail), {afterId, limit}, "read deals",
                    &readDeal);
}

// With no row, the default DealsVersion is returned as a success.
StoreResult<DealsVersion> SqlStore::dealsVersion()
{
    std::optional<DealsVersion> version;
    const std::string why = read([&](SqlConnection& db) {
        return eachRow(db, sql::DealsVersion, {}, "deals version", [&](const SqlStatement& row) {
            version = DealsVersion{row.number(0), row.number(1)};
        });
    });
    return outcome(why, version.value_or(DealsVersion{}));
}

// The item is made storable first so it matches how addDeals stored it.
StoreResult<std::vector<PricePoint>> SqlStore::priceHistory(std::string_view item, StoreTime since)
{
    return readRows(sql::PriceHistory, {storableText(item), since}, "read price history", &readPricePoint);
}

StoreResult<std::vector<std::vector<PricePoint>>> SqlStore::priceHistories(const std::vector<std::string>& items,
                                                                           StoreTime since)
{
    // Each item is named once, a few hundred to a statement: one round trip
    // for a pass's deals rather than one per deal.
    std::vector<std::string> names;
    // Maps each storable name to every input index that has it, so a repeated item is queried once
    // and its rows go to each of its places. Items {"a", "b", "a"} give names {"a", "b"}, with "a"
    // at 0 and 2 and "b" at 1.
    std::unordered_map<std::string, std::vector<std::size_t>> places;
    for (std::size_t i = 0; i < items.size(); ++i) {
        std::string name = storableText(items[i]);
        auto [place, fresh] = places.try_emplace(name);
        place->second.push_back(i);
        if (fresh)
            names.push_back(std::move(name));
    }
    std::vector<std::vector<PricePoint>> histories;
    const std::string why = read([&](SqlConnection& db) -> std::string {
        // Sized inside the work so every input index gets a history, empty when no row names its
        // item.
        histories.assign(items.size(), {});
        std::vector<SqlValue> values;
        // Names go in batches of sql::HistoryItemsPerStatement, the last batch holding whatever
        // remains; each batch binds since first and then its names.
        for (std::size_t first = 0; first < names.size(); first += sql::HistoryItemsPerStatement) {
            const std::size_t count = std::min(sql::HistoryItemsPerStatement, names.size() - first);
            values.assign({SqlValue(since)});
            for (std::size_t i = first; i < first + count; ++i)
                values.emplace_back(names[i]);
            // Prepared per batch because the number of placeholders follows the batch size.
            const std::unique_ptr<SqlStatement> select = prepare(db, sql::priceHistoriesOf(count));
            if (!select->execute(values))
                return failed("read price histories", *select);
            // The rows come by item: its places are looked up once.
            std::string item;
            const std::vector<std::size_t>* itemPlaces = nullptr;
            while (select->next()) {
                std::string rowItem = select->text(0);
                // A lookup runs only when the item changes from the row before; rows not grouped
                // by item would still land in the right places, with more lookups.
                if (!itemPlaces || rowItem != item) {
                    const auto place = places.find(rowItem);
                    itemPlaces = place == places.end() ? nullptr : &place->second;
                    item = std::move(rowItem);
                }
                // A row for an item not asked for is skipped.
                if (!itemPlaces)
                    continue;
                const PricePoint point{select->number(1), select->real(2), select->text(3)};
                for (const std::size_t i : *itemPlaces)
                    histories[i].push_back(point);
            }
            if (!select->error().empty())
                return failed("read price histories", *select);
        }
        return {};
    });
    return outcome(why, std::move(histories));
}

// Returns one entry per input item, in input order: nothing when there is no price since the
// cut-off, otherwise the lowest price and its number column. A query that yields no row for an
// item fails the whole read.
StoreResult<std::vector<std::optional<PriceLow>>> SqlStore::lowestPrices(const std::vector<std::string>& items,
                                                                         StoreTime since)
{
    std::vector<std::optional<PriceLow>> lows;
    const std::string why = read([&](SqlConnection& db) -> std::string {
        const std::unique_ptr<SqlStatement> select = prepare(db, sql::LowestPrice);
        lows.reserve(items.size());
        for (const std::string& item : items) {
            if (!select->execute({storableText(item), since}) || !select->next())
                return failed("read lowest prices", *select);
            // A NULL in the first column means there was no price to take the lowest of.
            if (select->isNull(0))
                lows.emplace_back();
            else
                lows.push_back(PriceLow{select->real(0), select->number(1)});
        }
        return {};
    });
    return outcome(why, std::move(lows));
}

// Replaces all of one machine's rules: it deletes them, then inserts the new ones with positions
// 0, 1, 2 … in vector order. It must run inside the caller's write transaction so that readers
// never see the rules deleted but not yet written. An empty vector leaves the machine with no
// rules.
std::string SqlStore::writeRules(SqlConnection& db, const std::string& machineId,
                                 const std::vector<StoredRule>& rules) const
{
    const std::unique_ptr<SqlStatement> remove = prepare(db, sql::DeleteRules);
    if (!remove->execute({machineId}))
        return failed("replace rules", *remove);
    const std::unique_ptr<SqlStatement> insert = prepare(db, sql::insertRule());
    std::array<std::string, sql::RuleCellColumns.size()> cells;
    std::vector<SqlValue> values;
    int position = 0;
    for (const StoredRule& rule : rules) {
        values.assign({SqlValue(machineId), SqlValue(position++)});
        for (std::size_t i = 0; i < cells.size(); ++i) {
            cells[i] = storableText(rule.cells[i]);
            values.emplace_back(cells[i]);
        }
        // Pushable is stored as 1 or 0, which readRule turns back into a bool.
        values.emplace_back(rule.pushable ? 1 : 0);
        if (!insert->execute(values))
            return failed("replace rules", *insert);
    }
    return {};
}

// Replaces the rules with no check on who owns the machine, unlike replaceOwnedRules.
StoreResult<Done> SqlStore::replaceRules(std::string_view machineId, const std::vector<StoredRule>& rules)
{
    const std::string id = storableText(machineId);
    const std::string why = write([&](SqlConnection& db) { return writeRules(db, id, rules); });
    return outcome(why, Done{});
}

// Replaces a machine's rules only for the access key that owns it, claiming an unowned machine for
// that key when the key holds fewer than maxMachines machines. A refusal returns success with
// TooManyMachines or OwnedByAnother and commits a transaction that changed nothing. With
// maxMachines 3 and three machines held, a fourth machine is refused.
StoreResult<RulesChange> SqlStore::replaceOwnedRules(std::string_view machineId, std::string_view keyName,
                                                     int maxMachines, const std::vector<StoredRule>& rules,
                                                     StoreTime now)
{
    const std::string id = storableText(machineId);
    const std::string key = storableText(keyName);
    RulesChange change = RulesChange::Replaced;
    const std::string why = write([&](SqlConnection& db) -> std::string {
        const std::unique_ptr<SqlStatement> owner = prepare(db, sql::MachineOwner);
        // Reuses one prepared statement for the first lookup and for the one after a failed claim;
        // found is cleared first so a missing row reads as no owner.
        const auto ownerOf = [&](std::optional<std::string>& found) -> std::string {
            found.reset();
            if (!owner->execute({id}))
                return failed("read machine owner", *owner);
            if (owner->next())
                found = owner->text(0);
            return owner->error().empty() ? std::string() : failed("read machine owner", *owner);
        };
        std::optional<std::string> holder;
        if (std::string failure = ownerOf(holder); !failure.empty())
            return failure;
        // Only a machine that nobody owns yet is counted against the key's limit; one the key
        // already owns goes straight to the owner check.
        if (!holder) {
            // The key's row is held to the end of the transaction, so two
            // uploads of one key count its machine ids one after the other.
            if (!dialect_.lockRows.empty()) {
                if (std::string failure = eachRow(db, std::string(sql::ChooseKey) + std::string(dialect_.lockRows),
                                                  {key}, "hold access key", [](const SqlStatement&) {});
                    !failure.empty())
                    return failure;
            }
            std::int64_t held = 0;
            if (std::string failure = eachRow(db, sql::MachinesOfKey, {key}, "count machines",
                                              [&](const SqlStatement& row) { held = row.number(0); });
                !failure.empty())
                return failure;
            // held counts the key's machines before this one; this one makes the count one more.
            if (held >= maxMachines) {
                change = RulesChange::TooManyMachines;
                return {};
            }
            const std::unique_ptr<SqlStatement> claim = prepare(db, sql::ClaimMachine);
            if (!claim->execute({id, key, now}))
                return failed("claim machine", *claim);
            // Another upload may have claimed it first (another process).
            if (claim->changes() == 0) {
                // If the re-read still finds no owner, holder stays empty and the call ends as
                // OwnedByAnother.
                if (std::string failure = ownerOf(holder); !failure.empty())
                    return failure;
            } else {
                holder = key;
            }
        }
        // A machine already owned by this key, or one just claimed for it, passes; any other
        // owner, or none, is refused.
        if (holder != key) {
            change = RulesChange::OwnedByAnother;
            return {};
        }
        return writeRules(db, id, rules);
    });
    return outcome(why, change);
}

// An empty result means the machine has no owner; if several rows come back, the last one read
// wins.
StoreResult<std::optional<std::string>> SqlStore::machineOwner(std::string_view machineId)
{
    std::optional<std::string> owner;
    const std::string why = read([&](SqlConnection& db) {
        return eachRow(db, sql::MachineOwner, {storableText(machineId)}, "read machine owner",
                       [&](const SqlStatement& row) { owner = row.text(0); });
    });
    return outcome(why, std::move(owner));
}

// Maps each machine id to its owning key; if an id came back twice, emplace would keep the first
// row.
StoreResult<std::map<std::string, std::string, std::less<>>> SqlStore::machineOwners()
{
    std::map<std::string, std::string, std::less<>> owners;
    const std::string why = read([&](SqlConnection& db) {
        return eachRow(db, sql::MachineOwners, {}, "read machine owners",
                       [&](const SqlStatement& row) { owners.emplace(row.text(0), row.text(1)); });
    });
    return outcome(why, std::move(owners));
}

// True only when the statement wrote exactly one row; false when it wrote none.
StoreResult<bool> SqlStore::addAccessKey(const AccessKeyRecord& key)
{
    const auto added =
        changeRows(sql::AddAccessKey, {storableText(key.name), key.salt, key.digest, key.created}, "add access key");
    if (!added)
        return StoreResult<bool>::failure(added.error());
    return *added == 1;
}

// The columns are read by position in the order of AccessKeyRecord's members: three texts and then
// three numbers.
StoreResult<std::vector<AccessKeyRecord>> SqlStore::accessKeys()
{
    return readRows(
        sql::AccessKeys, {}, "read access keys", +[](const SqlStatement& row) {
            return AccessKeyRecord{row.text(0), row.text(1), row.text(2), row.number(3), row.number(4), row.number(5)};
        });
}

// True when exactly one row changed; false when no row matched the name.
StoreResult<bool> SqlStore::revokeAccessKey(std::string_view name, StoreTime now)
{
    // A revocation time of 0 would read as "not revoked".
    const auto revoked =
        changeRows(sql::RevokeAccessKey, {std::max<StoreTime>(now, 1), storableText(name)}, "revoke access key");
    if (!revoked)
        return StoreResult<bool>::failure(revoked.error());
    return *revoked == 1;
}

// Every rules query shares sql::ruleColumns, so readRule finds the columns in its order; the tail
// chooses whose rules are read.
StoreResult<std::vector<StoredRule>> SqlStore::rulesOf(std::string_view machineId)
{
    return readRows("SELECT " + sql::ruleColumns() + std::string(sql::RulesOfTail), {storableText(machineId)},
                    "read rules", &readRule);
}

StoreResult<std::vector<StoredRule>> SqlStore::rulesOfKey(std::string_view keyName)
{
    return readRows("SELECT " + sql::ruleColumns() + std::string(sql::RulesOfKeyTail), {storableText(keyName)},
                    "read rules", &readRule);
}

StoreResult<std::vector<StoredRule>> SqlStore::allRules()
{
    return readRows("SELECT " + sql::ruleColumns() + std::string(sql::AllRulesTail), {}, "read rules", &readRule);
}

// True when this call wrote the push row; false when the pair was already recorded.
StoreResult<bool> SqlStore::recordPush(std::string_view ruleKey, std::string_view dealKey, std::string_view channel,
                                       StoreTime now)
{
    // One statement: the unique key decides between callers, in this
    // process or another, that record the same pair at the same moment.
    const auto inserted =
        changeRows(sql::InsertPush, {storableText(ruleKey), storableText(dealKey), storableText(channel), now},
                   "record push");
    if (!inserted)
        return StoreResult<bool>::failure(inserted.error());
    return *inserted == 1;
}

// True when the target's push for this hour was counted under the cap; false when the cap was
// reached. The count is already committed when the older hours are forgotten in a second
// statement, yet a failure there still fails the call.
StoreResult<bool> SqlStore::countTargetPush(std::string_view target, std::int64_t hour, int cap)
{
    // One statement: the row of (target, hour) is locked while it is
    // counted, so callers on any process never count past the cap together.
    const std::string stored = storableText(target);
    const auto counted = changeRows(sql::CountTargetPush, {stored, hour, cap}, "count target push");
    if (!counted)
        return StoreResult<bool>::failure(counted.error());
    if (const auto forgotten = changeRows(sql::ForgetTargetPushes, {hour}, "forget target pushes"); !forgotten)
        return StoreResult<bool>::failure(forgotten.error());
    return *counted == 1;
}

// True when the statement changed exactly one row, which admits the alert; false otherwise.
StoreResult<bool> SqlStore::admitItemAlert(std::string_view ruleKey, std::string_view item,
                                           std::optional<double> price, StoreTime now, StoreTime windowStart,
                                           double dropPercent)
{
    // One statement: the row of (rule, item) decides between callers in
    // this process or another that alert the item at the same moment.
    const double stored = price && *price >= 0 ? *price : -1.0;
    const auto admitted =
        changeRows(sql::AdmitItemAlert,
                   {storableText(ruleKey), storableText(item), stored, now, windowStart, dropPercent},
                   "admit item alert");
    if (!admitted)
        return StoreResult<bool>::failure(admitted.error());
    return *admitted == 1;
}

// Keeps one feedback record unless a bound is reached, returning which bound refused it; a refused
// record is not an error. A bound of zero or less is not checked. With perClient 5 and a client
// that has sent 5 since bounds.since, the result is ClientFull and nothing is inserted.
StoreResult<FeedbackKept> SqlStore::addFeedback(const FeedbackRecord& feedback, const FeedbackBounds& bounds)
{
    FeedbackKept kept = FeedbackKept::Kept;
    const std::string client = storableText(feedback.client);
    // The counts and the insert are one write transaction: callers at the
    // same moment cannot pass a bound together.
    const std::string why = write([&](SqlConnection& db) -> std::string {
        std::int64_t count = 0;
        // The per-client count is checked before the total, so a client at its own limit reads as
        // ClientFull even when the store is also full.
        if (bounds.perClient > 0) {
            const std::unique_ptr<SqlStatement> ofClient = prepare(db, sql::FeedbackOfClient);
            if (std::string why = countOf(*ofClient, {client, bounds.since}, "add feedback", count); !why.empty())
                return why;
            if (count >= bounds.perClient) {
                kept = FeedbackKept::ClientFull;
                return {};
            }
        }
        if (bounds.total > 0) {
            const std::unique_ptr<SqlStatement> total = prepare(db, sql::FeedbackCount);
            if (std::string why = countOf(*total, {}, "add feedback", count); !why.empty())
                return why;
            if (count >= bounds.total) {
                kept = FeedbackKept::StoreFull;
                return {};
            }
        }
        const std::unique_ptr<SqlStatement> insert = prepare(db, sql::InsertFeedback);
        if (!insert->execute({storableText(feedback.text), storableText(feedback.machineId),
                              storableText(feedback.appVersion), feedback.received, client}))
            return failed("add feedback", *insert);
        return {};
    });
    return outcome(why, kept);
}

StoreResult<std::vector<FeedbackRecord>> SqlStore::latestFeedback(int limit)
{
    return readRows(sql::LatestFeedback, {limit}, "read feedback", &readFeedback);
}

// The number of rows changed is ignored; only a failure of the statement is reported.
StoreResult<Done> SqlStore::saveSiteHealth(const SiteHealth& health)
{
    const auto saved =
        changeRows(sql::SaveSiteHealth,
                   {storableText(health.site), health.lastSuccess, health.lastFailure,
                    storableText(health.lastFailureReason), health.backedOffUntil, health.failureStreak},
                   "save site health");
    return outcome(saved.ok() ? std::string() : saved.error(), Done{});
}

StoreResult<std::vector<SiteHealth>> SqlStore::siteHealth()
{
    return readRows(sql::SiteHealth, {}, "read site health", &readSiteHealth);
}

// Adds each keyword with its wordKey in one transaction; the first failure rolls back every
// keyword of the call.
StoreResult<Done> SqlStore::addKeywords(const std::vector<std::string>& keywords, StoreTime now)
{
    const std::string why = write([&](SqlConnection& db) -> std::string {
        const std::unique_ptr<SqlStatement> insert = prepare(db, sql::AddKeyword);
        for (const std::string& keyword : keywords) {
            const std::string word = storableText(keyword);
            if (!insert->execute({word, now, wordKey(word)}))
                return failed("add keywords", *insert);
        }
        return {};
    });
    return outcome(why, Done{});
}

// Leases one due keyword to owner until now + leaseMs and returns it, or nothing when none is
// free. With now 1000 and leaseMs 60000, the lease runs until 61000.
StoreResult<std::optional<std::string>> SqlStore::claimKeyword(std::string_view owner, StoreTime now,
                                                               std::int64_t leaseMs)
{
    std::optional<std::string> claimed;
    // The dialect's skip-locked clause sits between each head and the shared tail, so a row
    // another transaction has chosen is passed over.
    const std::string tail = std::string(dialect_.skipLockedRows) + std::string(sql::ClaimKeywordTail);
    const std::string firstOwners = std::string(sql::ClaimFirstOwnersKeywordHead) + tail;
    const std::string anyOwner = std::string(sql::ClaimKeywordHead) + tail;
    const std::string holder = storableText(owner);
    // The choice and the lease are one statement: no other caller comes
    // between them. The owners' turns move in the same transaction.
    const std::string why = write([&](SqlConnection& db) -> std::string {
        // The first owners' statement is tried first; only when it leases nothing is any owner's
        // keyword tried.
        for (const std::string* claim : {&firstOwners, &anyOwner}) {
            // Parameters are the holder, the lease end, and now twice.
            if (std::string why = eachRow(db, *claim, {holder, now + leaseMs, now, now}, "claim keyword",
                                          [&](const SqlStatement& row) { claimed = row.text(0); });
                !why.empty())
                return why;
            if (claimed)
                break;
        }
        if (!claimed)
            return {};
        // The claimed word's key moves the owners' turns in the same transaction as the lease, so
        // the two commit or roll back together.
        const std::unique_ptr<SqlStatement> turn = prepare(db, sql::TakeTurn);
        return turn->execute({wordKey(*claimed)}) ? std::string() : failed("claim keyword", *turn);
    });
    if (!why.empty())
        claimed.reset();
    return outcome(why, std::move(claimed));
}

// True only when a row matched both the keyword and the owner, so a caller whose lease was lost
// changes nothing and gets false.
StoreResult<bool> SqlStore::finishKeyword(std::string_view keyword, std::string_view owner, StoreTime now,
                                          StoreTime nextDue)
{
    const auto finished =
        changeRows(sql::FinishKeyword, {now, nextDue, storableText(keyword), storableText(owner)}, "finish keyword");
    if (!finished)
        return StoreResult<bool>::failure(finished.error());
    return *finished == 1;
}

// Extends the lease only for the owner that holds it; false when no row matched the keyword and
// owner.
StoreResult<bool> SqlStore::renewKeyword(std::string_view keyword, std::string_view owner, StoreTime until)
{
    const auto renewed =
        changeRows(sql::RenewKeyword, {until, storableText(keyword), storableText(owner)}, "renew keyword");
    if (!renewed)
        return StoreResult<bool>::failure(renewed.error());
    return *renewed == 1;
}

// Removes each keyword and, by its wordKey, the links to its owners, in one transaction.
StoreResult<Done> SqlStore::removeKeywords(const std::vector<std::string>& keywords)
{
    const std::string why = write([&](SqlConnection& db) -> std::string {
        const std::unique_ptr<SqlStatement> remove = prepare(db, sql::RemoveKeyword);
        const std::unique_ptr<SqlStatement> owners = prepare(db, sql::RemoveKeywordOwners);
        for (const std::string& keyword : keywords) {
            const std::string word = storableText(keyword);
            if (!remove->execute({word}))
                return failed("remove keywords", *remove);
            if (!owners->execute({wordKey(word)}))
                return failed("remove keywords", *owners);
        }
        return {};
    });
    return outcome(why, Done{});
}

StoreResult<std::vector<KeywordState>> SqlStore::keywords()
{
    return readRows(sql::Keywords, {}, "read keywords", &readKeyword);
}

// Keeps `word` known (due at `now` when new) for `owner`; whether it was new.
// A word kept before words had keys gets its key here.
std::string SqlStore::keepOwnedWord(SqlConnection& db, std::string_view word, std::string_view key,
                                    std::string_view owner, StoreTime now, bool& added) const
{
    // added is true only when AddKeyword wrote a row; a word already known leaves added false.
    const std::unique_ptr<SqlStatement> addKeyword = prepare(db, sql::AddKeyword);
    if (!addKeyword->execute({word, now, key}))
        return failed("keep words", *addKeyword);
    added = addKeyword->changes() > 0;
    if (!added) {
        const std::unique_ptr<SqlStatement> setKey = prepare(db, sql::SetWordKey);
        if (!setKey->execute({key, word}))
            return failed("keep words", *setKey);
    }
    // Links the owner to the word by its key either way, whether the word was new or not.
    const std::unique_ptr<SqlStatement> addOwned = prepare(db, sql::AddOwnerWord);
    return addOwned->execute({key, owner}) ? std::string() : failed("keep words", *addOwned);
}

// Replaces the owner's words with the given ones in one write transaction and reports how many
// words were added and dropped, how many are known in all, and which given words were never
// scraped. Given words are made storable; empty ones are dropped, and of several words with the
// same wordKey only the first is kept. When maxWords is positive, the call added a word and the
// known count then exceeds maxWords, everything is rolled back and the result comes back marked
// refused.
StoreResult<OwnerWords> SqlStore::setOwnerWords(std::string_view owner, const std::vector<std::string>& words,
                                                StoreTime now, std::int64_t maxWords)
{
    const std::string name = storableText(owner);
    std::vector<std::string> given;
    std::set<std::string> givenKeys;
    for (const std::string& word : words) {
        std::string kept = storableText(word);
        if (!kept.empty() && givenKeys.insert(wordKey(kept)).second)
            given.push_back(std::move(kept));
    }
    OwnerWords result;
    // Rolls the transaction back without a failure: a refusal changes nothing.
    static constexpr std::string_view Refused = "refused";
    const std::string why = write([&](SqlConnection& db) -> std::string {
        // before holds the keys the owner had, which are compared with givenKeys below.
        std::vector<std::string> before;
        if (std::string why = eachRow(db, sql::OwnerWordsOf, {name}, "set words",
                                      [&](const SqlStatement& row) { before.push_back(row.text(0)); });
            !why.empty())
            return why;
        // All the owner's links are cleared first and the given words re-linked, so a word left
        // out loses its link.
        const std::unique_ptr<SqlStatement> clear = prepare(db, sql::DeleteOwnerWords);
        if (!clear->execute({name}))
            return failed("set words", *clear);
        for (const std::string& word : given) {
            bool added = false;
            if (std::string why = keepOwnedWord(db, word, wordKey(word), name, now, added); !why.empty())
                return why;
            result.added += added ? 1 : 0;
        }
        const std::unique_ptr<SqlStatement> forget = prepare(db, sql::ForgetUnownedWord);
        // Only a word the owner held before and no longer names can be forgotten; dropped adds up
        // the rows the statement removed.
        for (const std::string& key : before) {
            if (givenKeys.contains(key))
                continue;
            if (!forget->execute({key, key}))
                return failed("set words", *forget);
            result.dropped += forget->changes();
        }
        // An owner left with no words is dropped as idle; otherwise it is joined as a scrape
        // owner.
        if (given.empty()) {
            const std::unique_ptr<SqlStatement> idle = prepare(db, sql::ForgetIdleOwner);
            if (!idle->execute({name, name}))
                return failed("set words", *idle);
        } else {
            const std::unique_ptr<SqlStatement> join = prepare(db, sql::AddScrapeOwner);
            if (!join->execute({name}))
                return failed("set words", *join);
        }
        const std::unique_ptr<SqlStatement> count = prepare(db, sql::KeywordCount);
        if (std::string why = countOf(*count, {}, "set words", result.known); !why.empty())
            return why;
        // A call that adds no new word is never refused, even when the known count is already over
        // the cap. Adding 2 to reach 101 with maxWords 100 is refused.
        if (maxWords > 0 && result.added > 0 && result.known > maxWords) {
            result.refused = true;
            return std::string(Refused);
        }
        const std::unique_ptr<SqlStatement> scraped = prepare(db, sql::KeywordLastScraped);
        for (const std::string& word : given) {
            if (!scraped->execute({word}))
                return failed("set words", *scraped);
            // A word whose last-scraped value is 0 is reported as unscraped.
            if (scraped->next() && scraped->number(0) == 0)
                result.unscraped.push_back(word);
            if (!scraped->error().empty())
                return failed("set words", *scraped);
        }
        return {};
    });
    // Both tests are needed so that a real failure still reports failure. known keeps the count
    // that included the rolled-back words.
    if (result.refused && why == Refused) {
        result.added = result.dropped = 0;
        result.unscraped.clear();
        return result;
    }
    return outcome(why, std::move(result));
}

// Makes sure each owner holds each of its listed words, forgets every word no owner holds and
// drops idle owners, all in one transaction. Links are only added here, never cleared, and it
// returns how many words were forgotten.
StoreResult<std::int64_t> SqlStore::reconcileWords(
    const std::vector<std::pair<std::string, std::vector<std::string>>>& owners, StoreTime now)
{
    std::int64_t forgotten = 0;
    const std::string why = write([&](SqlConnection& db) -> std::string {
        const std::unique_ptr<SqlStatement> join = prepare(db, sql::AddScrapeOwner);
        for (const auto& [owner, words] : owners) {
            const std::string name = storableText(owner);
            for (const std::string& word : words) {
                const std::string kept = storableText(word);
                bool added = false;
                // An empty word is skipped; whether a word was new is not used here.
                if (kept.empty())
                    continue;
                if (std::string why = keepOwnedWord(db, kept, wordKey(kept), name, now, added); !why.empty())
                    return why;
            }
            // Only an owner that listed at least one word is joined as a scrape owner.
            if (!words.empty() && !join->execute({name}))
                return failed("reconcile words", *join);
        }
        const std::unique_ptr<SqlStatement> forget = prepare(db, sql::ForgetUnownedWords);
        if (!forget->execute({}))
            return failed("reconcile words", *forget);
        forgotten = forget->changes();
        const std::unique_ptr<SqlStatement> idle = prepare(db, sql::ForgetIdleOwners);
        return idle->execute({}) ? std::string() : failed("reconcile words", *idle);
    });
    return outcome(why, forgotten);
}

// Deletes at most one batch of records of one kind older than before and returns how many went.
// The statement reads: DELETE FROM the table WHERE rowsInHead, SELECT rowId FROM the table WHERE
// the age condition, LIMIT ?, then rowsInTail. With Pushes, a cut-off of 5000 and a batch of 100,
// up to 100 pushes with sent_at below 5000 are deleted.
StoreResult<std::int64_t> SqlStore::pruneOlderThan(Retained kind, StoreTime before, int batch)
{
    const RetainedRows rows = retainedRows(kind);
    const std::string rowId(dialect_.rowId);
    const std::string statement =
        "DELETE FROM " + std::string(rows.table) + " WHERE " + std::string(dialect_.rowsInHead) + "SELECT " + rowId
        + " FROM " + std::string(rows.table) + " WHERE " + std::string(rows.olderThan) + " LIMIT ?"
        + std::string(dialect_.rowsInTail);
    // A batch of zero or less becomes 1; the cut-off binds to the condition's "?" and the batch to
    // LIMIT.
    return changeRows(statement, {before, std::max(1, batch)}, "delete old records");
}

// Runs the dialect's own size query; with no row the size is reported as 0.
StoreResult<std::int64_t> SqlStore::sizeBytes()
{
    std::int64_t size = 0;
    const std::string why = read([&](SqlConnection& db) {
        return eachRow(db, dialect_.sizeQuery, {}, "store size",
                       [&](const SqlStatement& row) { size = row.number(0); });
    });
    return outcome(why, size);
}

// Reads seven counts by position in the order of StoreCounts' members; with no row, the default
// StoreCounts is returned as a success.
StoreResult<StoreCounts> SqlStore::counts()
{
    std::optional<StoreCounts> counts;
    const std::string why = read([&](SqlConnection& db) {
        return eachRow(db, sql::Counts, {}, "counts", [&](const SqlStatement& row) {
            counts = StoreCounts{row.number(0), row.number(1), row.number(2), row.number(3),
                                 row.number(4), row.number(5), row.number(6)};
        });
    });
    return outcome(why, counts.value_or(StoreCounts{}));
}

} // namespace tessaro::server
