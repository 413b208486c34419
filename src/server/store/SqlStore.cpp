#include "server/store/SqlStore.h"

#include "server/store/StoreSchema.h"
#include "server/store/StoreSql.h"

#include <algorithm>
#include <array>

namespace tessaro::server {

namespace {

static_assert(sql::RuleCellColumns.size() == std::tuple_size_v<monitor::MonitorLineCells>);

std::string failed(std::string_view what, const SqlStatement& statement)
{
    return std::string(what) + ": " + statement.error();
}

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

PricePoint readPricePoint(const SqlStatement& row)
{
    return {row.number(0), row.real(1), row.text(2)};
}

FeedbackRecord readFeedback(const SqlStatement& row)
{
    return {row.text(0), row.text(1), row.text(2), row.number(3)};
}

SiteHealth readSiteHealth(const SqlStatement& row)
{
    return {row.text(0), row.number(1), row.number(2), row.text(3), row.number(4), static_cast<int>(row.number(5))};
}

KeywordState readKeyword(const SqlStatement& row)
{
    return {row.text(0), row.number(1), row.number(2), row.text(3), row.number(4)};
}

template <typename T>
StoreResult<T> outcome(const std::string& why, T value)
{
    if (!why.empty())
        return StoreResult<T>::failure(why);
    return StoreResult<T>(std::move(value));
}

} // namespace

SqlStore::SqlStore(const SqlDialect& dialect, std::vector<std::unique_ptr<SqlConnection>> connections)
    : dialect_(dialect), idle_(std::move(connections))
{
}

StoreResult<std::unique_ptr<ServiceStore>> SqlStore::open(const SqlDialect& dialect,
                                                          std::vector<std::unique_ptr<SqlConnection>> connections)
{
    using Result = StoreResult<std::unique_ptr<ServiceStore>>;
    if (connections.empty())
        return Result::failure("no connection to the database");
    std::unique_ptr<SqlStore> store(new SqlStore(dialect, std::move(connections)));
    if (std::string why = store->upgradeSchema(); !why.empty())
        return Result::failure(why);
    return Result(std::move(store));
}

std::string SqlStore::backendName() const
{
    return std::string(dialect_.name);
}

std::string SqlStore::lend(bool transaction, const Work& work)
{
    std::unique_ptr<SqlConnection> connection;
    {
        std::unique_lock lock(mutex_);
        returned_.wait(lock, [this] { return !idle_.empty(); });
        connection = std::move(idle_.back());
        idle_.pop_back();
    }
    std::string why = connection->reopen();
    if (why.empty() && !transaction) {
        why = work(*connection);
    } else if (why.empty()) {
        why = connection->run(dialect_.beginWrite);
        if (why.empty())
            why = work(*connection);
        if (why.empty())
            why = connection->run("COMMIT");
        if (!why.empty())
            connection->run("ROLLBACK");
    }
    {
        std::lock_guard lock(mutex_);
        idle_.push_back(std::move(connection));
    }
    returned_.notify_one();
    return why;
}

std::string SqlStore::read(const Work& work)
{
    return lend(false, work);
}

std::string SqlStore::write(const Work& work)
{
    return lend(true, work);
}

std::string SqlStore::writeOne(const Work& work)
{
    return lend(dialect_.singleWritesInTransaction, work);
}

std::unique_ptr<SqlStatement> SqlStore::prepare(SqlConnection& db, std::string_view statement) const
{
    if (dialect_.numberedParameters)
        return db.prepare(sql::numberedParameters(statement));
    return db.prepare(statement);
}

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

std::string SqlStore::upgradeSchema()
{
    return write([this](SqlConnection& db) -> std::string {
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
            if (stored->next()) {
                version = static_cast<int>(stored->number(0));
            } else if (!stored->error().empty()) {
                return failed("schema version", *stored);
            } else if (std::string why = db.run(sql::FirstSchemaVersion); !why.empty()) {
                return "schema version: " + why;
            }
        }
        if (version > CurrentSchemaVersion)
            return "schema version " + std::to_string(version) + " is newer than this service's "
                 + std::to_string(CurrentSchemaVersion);
        const std::vector<std::string> steps = schemaUpgrades(dialect_);
        for (; version < CurrentSchemaVersion; ++version) {
            if (std::string why = db.run(steps[static_cast<std::size_t>(version)]); !why.empty())
                return "upgrade to schema version " + std::to_string(version + 1) + ": " + why;
        }
        const std::unique_ptr<SqlStatement> upgraded = prepare(db, sql::WriteSchemaVersion);
        return upgraded->execute({version}) ? std::string() : failed("schema version", *upgraded);
    });
}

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

StoreResult<Done> SqlStore::ping()
{
    const std::string why =
        read([&](SqlConnection& db) { return eachRow(db, sql::Ping, {}, "ping", [](const SqlStatement&) {}); });
    return outcome(why, Done{});
}

StoreResult<Done> SqlStore::probeWrite()
{
    const StoreResult<std::int64_t> written = changeRows(sql::ProbeWrite, {}, "write probe");
    if (!written)
        return StoreResult<Done>::failure(written.error());
    if (*written != 1)
        return StoreResult<Done>::failure("write probe: the schema version row is missing");
    return Done{};
}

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
            if (key.empty() || key.size() > MaxDealKeyBytes)
                continue;
            values.assign({SqlValue(key), SqlValue(now)});
            for (std::size_t i = 0; i < texts.size(); ++i) {
                texts[i] = storableText(sql::DealMembers[i].of(deal));
                values.emplace_back(texts[i]);
            }
            if (!insert->execute(values))
                return failed("add deals", *insert);
            added += static_cast<int>(insert->changes());

            const std::optional<DealPrice> price = dealPrice(deal);
            if (!price)
                continue;
            const std::string item = storableText(price->item);
            const std::string site = storableText(deal.siteText);
            if (!lastPrice->execute({item, site}))
                return failed("add deals", *lastPrice);
            if (lastPrice->next() && lastPrice->real(0) == price->price && now - lastPrice->number(1) < PriceRepeatMs)
                continue;
            if (!lastPrice->error().empty())
                return failed("add deals", *lastPrice);
            if (!insertPrice->execute({item, now, price->price, site}))
                return failed("add deals", *insertPrice);
        }
        return {};
    });
    return outcome(why, added);
}

StoreResult<std::vector<StoredDeal>> SqlStore::newestDeals(int limit)
{
    return readRows("SELECT " + sql::dealColumns() + std::string(sql::NewestDealsTail), {limit}, "read deals",
                    &readDeal);
}

StoreResult<std::vector<StoredDeal>> SqlStore::dealsAfter(std::int64_t afterId, int limit)
{
    return readRows("SELECT " + sql::dealColumns() + std::string(sql::DealsAfterTail), {afterId, limit}, "read deals",
                    &readDeal);
}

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

StoreResult<std::vector<PricePoint>> SqlStore::priceHistory(std::string_view item, StoreTime since)
{
    return readRows(sql::PriceHistory, {storableText(item), since}, "read price history", &readPricePoint);
}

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
            if (select->isNull(0))
                lows.emplace_back();
            else
                lows.push_back(PriceLow{select->real(0), select->number(1)});
        }
        return {};
    });
    return outcome(why, std::move(lows));
}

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
        values.emplace_back(rule.pushable ? 1 : 0);
        if (!insert->execute(values))
            return failed("replace rules", *insert);
    }
    return {};
}

StoreResult<Done> SqlStore::replaceRules(std::string_view machineId, const std::vector<StoredRule>& rules)
{
    const std::string id = storableText(machineId);
    const std::string why = write([&](SqlConnection& db) { return writeRules(db, id, rules); });
    return outcome(why, Done{});
}

StoreResult<RulesChange> SqlStore::replaceOwnedRules(std::string_view machineId, std::string_view keyName,
                                                     int maxMachines, const std::vector<StoredRule>& rules,
                                                     StoreTime now)
{
    const std::string id = storableText(machineId);
    const std::string key = storableText(keyName);
    RulesChange change = RulesChange::Replaced;
    const std::string why = write([&](SqlConnection& db) -> std::string {
        const std::unique_ptr<SqlStatement> owner = prepare(db, sql::MachineOwner);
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
            if (held >= maxMachines) {
                change = RulesChange::TooManyMachines;
                return {};
            }
            const std::unique_ptr<SqlStatement> claim = prepare(db, sql::ClaimMachine);
            if (!claim->execute({id, key, now}))
                return failed("claim machine", *claim);
            // Another upload may have claimed it first (another process).
            if (claim->changes() == 0) {
                if (std::string failure = ownerOf(holder); !failure.empty())
                    return failure;
            } else {
                holder = key;
            }
        }
        if (holder != key) {
            change = RulesChange::OwnedByAnother;
            return {};
        }
        return writeRules(db, id, rules);
    });
    return outcome(why, change);
}

StoreResult<std::optional<std::string>> SqlStore::machineOwner(std::string_view machineId)
{
    std::optional<std::string> owner;
    const std::string why = read([&](SqlConnection& db) {
        return eachRow(db, sql::MachineOwner, {storableText(machineId)}, "read machine owner",
                       [&](const SqlStatement& row) { owner = row.text(0); });
    });
    return outcome(why, std::move(owner));
}

StoreResult<bool> SqlStore::addAccessKey(const AccessKeyRecord& key)
{
    const auto added =
        changeRows(sql::AddAccessKey, {storableText(key.name), key.salt, key.digest, key.created}, "add access key");
    if (!added)
        return StoreResult<bool>::failure(added.error());
    return *added == 1;
}

StoreResult<std::vector<AccessKeyRecord>> SqlStore::accessKeys()
{
    return readRows(
        sql::AccessKeys, {}, "read access keys", +[](const SqlStatement& row) {
            return AccessKeyRecord{row.text(0), row.text(1), row.text(2), row.number(3), row.number(4), row.number(5)};
        });
}

StoreResult<bool> SqlStore::revokeAccessKey(std::string_view name, StoreTime now)
{
    // A revocation time of 0 would read as "not revoked".
    const auto revoked =
        changeRows(sql::RevokeAccessKey, {std::max<StoreTime>(now, 1), storableText(name)}, "revoke access key");
    if (!revoked)
        return StoreResult<bool>::failure(revoked.error());
    return *revoked == 1;
}

StoreResult<std::vector<StoredRule>> SqlStore::rulesOf(std::string_view machineId)
{
    return readRows("SELECT " + sql::ruleColumns() + std::string(sql::RulesOfTail), {storableText(machineId)},
                    "read rules", &readRule);
}

StoreResult<std::vector<StoredRule>> SqlStore::allRules()
{
    return readRows("SELECT " + sql::ruleColumns() + std::string(sql::AllRulesTail), {}, "read rules", &readRule);
}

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

StoreResult<Done> SqlStore::addFeedback(const FeedbackRecord& feedback)
{
    const auto inserted = changeRows(sql::InsertFeedback,
                                     {storableText(feedback.text), storableText(feedback.machineId),
                                      storableText(feedback.appVersion), feedback.received},
                                     "add feedback");
    return outcome(inserted.ok() ? std::string() : inserted.error(), Done{});
}

StoreResult<std::vector<FeedbackRecord>> SqlStore::latestFeedback(int limit)
{
    return readRows(sql::LatestFeedback, {limit}, "read feedback", &readFeedback);
}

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

StoreResult<Done> SqlStore::addKeywords(const std::vector<std::string>& keywords, StoreTime now)
{
    const std::string why = write([&](SqlConnection& db) -> std::string {
        const std::unique_ptr<SqlStatement> insert = prepare(db, sql::AddKeyword);
        for (const std::string& keyword : keywords) {
            if (!insert->execute({storableText(keyword), now}))
                return failed("add keywords", *insert);
        }
        return {};
    });
    return outcome(why, Done{});
}

StoreResult<std::optional<std::string>> SqlStore::claimKeyword(std::string_view owner, StoreTime now,
                                                               std::int64_t leaseMs)
{
    std::optional<std::string> claimed;
    const std::string claim =
        std::string(sql::ClaimKeywordHead) + std::string(dialect_.skipLockedRows) + std::string(sql::ClaimKeywordTail);
    // The choice and the lease are one statement, in a transaction where
    // the dialect asks for one: no other caller comes between them.
    const std::string why = writeOne([&](SqlConnection& db) {
        return eachRow(db, claim, {storableText(owner), now + leaseMs, now, now}, "claim keyword",
                       [&](const SqlStatement& row) { claimed = row.text(0); });
    });
    return outcome(why, std::move(claimed));
}

StoreResult<bool> SqlStore::finishKeyword(std::string_view keyword, std::string_view owner, StoreTime now,
                                          StoreTime nextDue)
{
    const auto finished =
        changeRows(sql::FinishKeyword, {now, nextDue, storableText(keyword), storableText(owner)}, "finish keyword");
    if (!finished)
        return StoreResult<bool>::failure(finished.error());
    return *finished == 1;
}

StoreResult<bool> SqlStore::renewKeyword(std::string_view keyword, std::string_view owner, StoreTime until)
{
    const auto renewed =
        changeRows(sql::RenewKeyword, {until, storableText(keyword), storableText(owner)}, "renew keyword");
    if (!renewed)
        return StoreResult<bool>::failure(renewed.error());
    return *renewed == 1;
}

StoreResult<Done> SqlStore::removeKeywords(const std::vector<std::string>& keywords)
{
    const std::string why = write([&](SqlConnection& db) -> std::string {
        const std::unique_ptr<SqlStatement> remove = prepare(db, sql::RemoveKeyword);
        for (const std::string& keyword : keywords) {
            if (!remove->execute({storableText(keyword)}))
                return failed("remove keywords", *remove);
        }
        return {};
    });
    return outcome(why, Done{});
}

StoreResult<std::vector<KeywordState>> SqlStore::keywords()
{
    return readRows(sql::Keywords, {}, "read keywords", &readKeyword);
}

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
