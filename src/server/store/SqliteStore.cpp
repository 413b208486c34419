#include "server/store/SqliteStore.h"

#include "server/store/StoreSchema.h"
#include "server/store/StoreSql.h"

#include <sqlite3.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace tessaro::server {

namespace {

using Step = SqliteStatement::Step;

// How long a call waits for another process's write to finish.
constexpr int BusyTimeoutMs = 10000;

// Creates the file readable and writable by its owner only, before SQLite
// opens it; the journal files SQLite adds beside it take the same mode.
std::string createPrivateFile(const std::filesystem::path& path)
{
    const int fd = ::open(path.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
    if (fd >= 0) {
        ::close(fd);
        return {};
    }
    if (errno == EEXIST)
        return {};
    return "cannot create " + path.string() + ": " + std::strerror(errno);
}

void bindDeal(SqliteStatement& insert, const std::string& key, const monitor::FeedDeal& deal, StoreTime now)
{
    insert.bind(1, key).bind(2, now);
    int index = 3;
    for (const std::string* field : {&deal.title, &deal.dealLink, &deal.priceText, &deal.shopText, &deal.siteText,
                                     &deal.directLink, &deal.coupons[0], &deal.coupons[1], &deal.coupons[2],
                                     &deal.coupons[3], &deal.description, &deal.updateText, &deal.pictureUrl})
        insert.bind(index++, storableText(*field));
}

StoredDeal readDeal(const SqliteStatement& row)
{
    StoredDeal stored;
    stored.id = row.number(0);
    stored.key = row.text(1);
    stored.firstSeen = row.number(2);
    monitor::FeedDeal& deal = stored.deal;
    int column = 3;
    for (std::string* field : {&deal.title, &deal.dealLink, &deal.priceText, &deal.shopText, &deal.siteText,
                               &deal.directLink, &deal.coupons[0], &deal.coupons[1], &deal.coupons[2],
                               &deal.coupons[3], &deal.description, &deal.updateText, &deal.pictureUrl})
        *field = row.text(column++);
    return stored;
}

StoredRule readRule(const SqliteStatement& row)
{
    StoredRule rule;
    rule.machineId = row.text(0);
    rule.position = static_cast<int>(row.number(1));
    for (std::size_t i = 0; i < rule.cells.size(); ++i)
        rule.cells[i] = row.text(static_cast<int>(i) + 2);
    rule.pushable = row.number(9) != 0;
    return rule;
}

} // namespace

SqliteStore::SqliteStore(SqliteConnection db) : db_(std::move(db))
{
}

StoreResult<std::unique_ptr<ServiceStore>> SqliteStore::open(const std::filesystem::path& path)
{
    using Result = StoreResult<std::unique_ptr<ServiceStore>>;
    if (std::string why = createPrivateFile(path); !why.empty())
        return Result::failure(why);
    sqlite3* raw = nullptr;
    const int opened = sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    SqliteConnection db(raw);
    if (opened != SQLITE_OK)
        return Result::failure("cannot open " + path.string() + ": " + db.lastError());
    sqlite3_busy_timeout(db.get(), BusyTimeoutMs);
    // WAL lets readers in other processes work beside the writer; full
    // synchronous commits make an acknowledged write survive a power loss too.
    if (SqliteStatement wal(db, "PRAGMA journal_mode = WAL"); !wal.ok() || wal.step() != Step::Row || wal.text(0) != "wal")
        return Result::failure("cannot switch " + path.string() + " to WAL mode: " + db.lastError());
    if (std::string why = db.execute("PRAGMA synchronous = FULL"); !why.empty())
        return Result::failure(why);

    std::unique_ptr<SqliteStore> store(new SqliteStore(std::move(db)));
    {
        std::lock_guard lock(store->mutex_);
        if (std::string why = store->upgradeSchema(); !why.empty())
            return Result::failure(path.string() + ": " + why);
    }
    return Result(std::move(store));
}

std::string SqliteStore::failure(std::string_view what) const
{
    return std::string(what) + ": " + db_.lastError();
}

std::string SqliteStore::inTransaction(const std::function<std::string()>& work)
{
    // IMMEDIATE takes the write lock at once, so two processes never both
    // read and then fail to upgrade their lock.
    if (std::string why = db_.execute("BEGIN IMMEDIATE"); !why.empty())
        return why;
    std::string why = work();
    if (why.empty())
        why = db_.execute("COMMIT");
    if (!why.empty())
        db_.execute("ROLLBACK");
    return why;
}

std::string SqliteStore::upgradeSchema()
{
    return inTransaction([this]() -> std::string {
        if (std::string why = db_.execute(SchemaVersionTable); !why.empty())
            return why;
        SqliteStatement read(db_, sql::ReadSchemaVersion);
        int version = 0;
        switch (read.step()) {
        case Step::Row:
            version = static_cast<int>(read.number(0));
            break;
        case Step::Done:
            if (!SqliteStatement(db_, sql::FirstSchemaVersion).run())
                return failure("schema version");
            break;
        case Step::Failed:
            return failure("schema version");
        }
        if (version > CurrentSchemaVersion)
            return "schema version " + std::to_string(version) + " is newer than this service's "
                + std::to_string(CurrentSchemaVersion);
        const auto& steps = schemaUpgrades(SqlDialect::Sqlite);
        for (; version < CurrentSchemaVersion; ++version) {
            if (std::string why = db_.execute(steps[static_cast<std::size_t>(version)]); !why.empty())
                return "upgrade to schema version " + std::to_string(version + 1) + ": " + why;
        }
        SqliteStatement write(db_, sql::WriteSchemaVersion);
        if (!write.bind(1, std::int64_t{version}).run())
            return failure("schema version");
        return {};
    });
}

StoreResult<int> SqliteStore::schemaVersion()
{
    std::lock_guard lock(mutex_);
    SqliteStatement read(db_, sql::ReadSchemaVersion);
    if (read.step() != Step::Row)
        return StoreResult<int>::failure(failure("schema version"));
    return static_cast<int>(read.number(0));
}

StoreResult<Done> SqliteStore::ping()
{
    std::lock_guard lock(mutex_);
    SqliteStatement read(db_, "SELECT 1");
    if (read.step() != Step::Row)
        return StoreResult<Done>::failure(failure("ping"));
    return Done{};
}

StoreResult<int> SqliteStore::addDeals(const std::vector<monitor::FeedDeal>& deals, StoreTime now)
{
    std::lock_guard lock(mutex_);
    int added = 0;
    const std::string why = inTransaction([&]() -> std::string {
        SqliteStatement insert(db_, sql::InsertDeal);
        SqliteStatement lastPrice(db_, sql::LastPrice);
        SqliteStatement insertPrice(db_, sql::InsertPrice);
        if (!insert.ok() || !lastPrice.ok() || !insertPrice.ok())
            return failure("add deals");
        for (const monitor::FeedDeal& deal : deals) {
            const std::string key = storableText(dealKey(deal));
            if (key.empty() || key.size() > MaxDealKeyBytes)
                continue;
            bindDeal(insert.reset(), key, deal, now);
            if (!insert.run())
                return failure("add deals");
            added += sqlite3_changes(db_.get());

            const std::optional<DealPrice> price = dealPrice(deal);
            if (!price)
                continue;
            const std::string item = storableText(price->item);
            const std::string site = storableText(deal.siteText);
            lastPrice.reset().bind(1, item).bind(2, site);
            const Step last = lastPrice.step();
            if (last == Step::Failed)
                return failure("add deals");
            if (last == Step::Row && lastPrice.real(0) == price->price && now - lastPrice.number(1) < PriceRepeatMs)
                continue;
            insertPrice.reset().bind(1, item).bind(2, now).bindReal(3, price->price).bind(4, site);
            if (!insertPrice.run())
                return failure("add deals");
        }
        return {};
    });
    if (!why.empty())
        return StoreResult<int>::failure(why);
    return added;
}

StoreResult<std::vector<StoredDeal>> SqliteStore::readDeals(std::string_view tail, std::int64_t first,
                                                             std::int64_t second, int parameters)
{
    std::lock_guard lock(mutex_);
    SqliteStatement select(db_, "SELECT " + std::string(sql::DealColumns) + std::string(tail));
    select.bind(1, first);
    if (parameters > 1)
        select.bind(2, second);
    std::vector<StoredDeal> deals;
    Step step;
    while ((step = select.step()) == Step::Row)
        deals.push_back(readDeal(select));
    if (step == Step::Failed)
        return StoreResult<std::vector<StoredDeal>>::failure(failure("read deals"));
    return deals;
}

StoreResult<std::vector<StoredDeal>> SqliteStore::newestDeals(int limit)
{
    return readDeals(sql::NewestDealsTail, limit, 0, 1);
}

StoreResult<std::vector<StoredDeal>> SqliteStore::dealsAfter(std::int64_t afterId, int limit)
{
    return readDeals(sql::DealsAfterTail, afterId, limit, 2);
}

StoreResult<DealsVersion> SqliteStore::dealsVersion()
{
    std::lock_guard lock(mutex_);
    SqliteStatement select(db_, sql::DealsVersion);
    if (select.step() != Step::Row)
        return StoreResult<DealsVersion>::failure(failure("deals version"));
    return DealsVersion{select.number(0), select.number(1)};
}

StoreResult<std::vector<PricePoint>> SqliteStore::priceHistory(std::string_view item, StoreTime since)
{
    std::lock_guard lock(mutex_);
    SqliteStatement select(db_, sql::PriceHistory);
    select.bind(1, storableText(item)).bind(2, since);
    std::vector<PricePoint> points;
    Step step;
    while ((step = select.step()) == Step::Row)
        points.push_back({select.number(0), select.real(1), select.text(2)});
    if (step == Step::Failed)
        return StoreResult<std::vector<PricePoint>>::failure(failure("read price history"));
    return points;
}

StoreResult<std::vector<std::optional<PriceLow>>> SqliteStore::lowestPrices(const std::vector<std::string>& items,
                                                                             StoreTime since)
{
    using Result = StoreResult<std::vector<std::optional<PriceLow>>>;
    std::lock_guard lock(mutex_);
    SqliteStatement select(db_, sql::LowestPrice);
    if (!select.ok())
        return Result::failure(failure("read lowest prices"));
    std::vector<std::optional<PriceLow>> lows;
    lows.reserve(items.size());
    for (const std::string& item : items) {
        select.reset().bind(1, storableText(item)).bind(2, since);
        if (select.step() != Step::Row)
            return Result::failure(failure("read lowest prices"));
        if (select.isNull(0))
            lows.emplace_back();
        else
            lows.push_back(PriceLow{select.real(0), select.number(1)});
    }
    return lows;
}

StoreResult<Done> SqliteStore::replaceRules(std::string_view machineId, const std::vector<StoredRule>& rules)
{
    std::lock_guard lock(mutex_);
    const std::string id = storableText(machineId);
    const std::string why = inTransaction([&]() -> std::string {
        if (!SqliteStatement(db_, sql::DeleteRules).bind(1, id).run())
            return failure("replace rules");
        int position = 0;
        for (const StoredRule& rule : rules) {
            SqliteStatement insert(db_, sql::InsertRule);
            insert.bind(1, id).bind(2, std::int64_t{position++});
            for (std::size_t i = 0; i < rule.cells.size(); ++i)
                insert.bind(static_cast<int>(i) + 3, storableText(rule.cells[i]));
            insert.bind(10, std::int64_t{rule.pushable ? 1 : 0});
            if (!insert.run())
                return failure("replace rules");
        }
        return {};
    });
    if (!why.empty())
        return StoreResult<Done>::failure(why);
    return Done{};
}

StoreResult<std::vector<StoredRule>> SqliteStore::readRules(std::string_view tail, std::string_view machineId,
                                                            bool byMachine)
{
    std::lock_guard lock(mutex_);
    SqliteStatement select(db_, "SELECT " + std::string(sql::RuleColumns) + std::string(tail));
    if (byMachine)
        select.bind(1, storableText(machineId));
    std::vector<StoredRule> rules;
    Step step;
    while ((step = select.step()) == Step::Row)
        rules.push_back(readRule(select));
    if (step == Step::Failed)
        return StoreResult<std::vector<StoredRule>>::failure(failure("read rules"));
    return rules;
}

StoreResult<std::vector<StoredRule>> SqliteStore::rulesOf(std::string_view machineId)
{
    return readRules(sql::RulesOfTail, machineId, true);
}

StoreResult<std::vector<StoredRule>> SqliteStore::allRules()
{
    return readRules(sql::AllRulesTail, {}, false);
}

StoreResult<bool> SqliteStore::recordPush(std::string_view ruleKey, std::string_view dealKey,
                                          std::string_view channel, StoreTime now)
{
    std::lock_guard lock(mutex_);
    bool won = false;
    const std::string why = inTransaction([&]() -> std::string {
        SqliteStatement insert(db_, sql::InsertPush);
        insert.bind(1, storableText(ruleKey)).bind(2, storableText(dealKey)).bind(3, storableText(channel));
        insert.bind(4, now);
        if (!insert.run())
            return failure("record push");
        won = sqlite3_changes(db_.get()) == 1;
        return {};
    });
    if (!why.empty())
        return StoreResult<bool>::failure(why);
    return won;
}

StoreResult<Done> SqliteStore::addFeedback(const FeedbackRecord& feedback)
{
    std::lock_guard lock(mutex_);
    const std::string why = inTransaction([&]() -> std::string {
        SqliteStatement insert(db_, sql::InsertFeedback);
        insert.bind(1, storableText(feedback.text)).bind(2, storableText(feedback.machineId));
        insert.bind(3, storableText(feedback.appVersion)).bind(4, feedback.received);
        return insert.run() ? std::string() : failure("add feedback");
    });
    if (!why.empty())
        return StoreResult<Done>::failure(why);
    return Done{};
}

StoreResult<std::vector<FeedbackRecord>> SqliteStore::latestFeedback(int limit)
{
    std::lock_guard lock(mutex_);
    SqliteStatement select(db_, sql::LatestFeedback);
    select.bind(1, std::int64_t{limit});
    std::vector<FeedbackRecord> messages;
    Step step;
    while ((step = select.step()) == Step::Row)
        messages.push_back({select.text(0), select.text(1), select.text(2), select.number(3)});
    if (step == Step::Failed)
        return StoreResult<std::vector<FeedbackRecord>>::failure(failure("read feedback"));
    return messages;
}

StoreResult<Done> SqliteStore::saveSiteHealth(const SiteHealth& health)
{
    std::lock_guard lock(mutex_);
    const std::string why = inTransaction([&]() -> std::string {
        SqliteStatement save(db_, sql::SaveSiteHealth);
        save.bind(1, storableText(health.site)).bind(2, health.lastSuccess).bind(3, health.lastFailure);
        save.bind(4, storableText(health.lastFailureReason)).bind(5, health.backedOffUntil);
        save.bind(6, std::int64_t{health.failureStreak});
        return save.run() ? std::string() : failure("save site health");
    });
    if (!why.empty())
        return StoreResult<Done>::failure(why);
    return Done{};
}

StoreResult<std::vector<SiteHealth>> SqliteStore::siteHealth()
{
    std::lock_guard lock(mutex_);
    SqliteStatement select(db_, sql::SiteHealth);
    std::vector<SiteHealth> sites;
    Step step;
    while ((step = select.step()) == Step::Row)
        sites.push_back({select.text(0), select.number(1), select.number(2), select.text(3), select.number(4),
                         static_cast<int>(select.number(5))});
    if (step == Step::Failed)
        return StoreResult<std::vector<SiteHealth>>::failure(failure("read site health"));
    return sites;
}

StoreResult<Done> SqliteStore::addKeywords(const std::vector<std::string>& keywords, StoreTime now)
{
    std::lock_guard lock(mutex_);
    const std::string why = inTransaction([&]() -> std::string {
        for (const std::string& keyword : keywords) {
            SqliteStatement insert(db_, sql::AddKeyword);
            if (!insert.bind(1, storableText(keyword)).bind(2, now).run())
                return failure("add keywords");
        }
        return {};
    });
    if (!why.empty())
        return StoreResult<Done>::failure(why);
    return Done{};
}

StoreResult<std::optional<std::string>> SqliteStore::claimKeyword(std::string_view owner, StoreTime now,
                                                                   std::int64_t leaseMs)
{
    std::lock_guard lock(mutex_);
    std::optional<std::string> claimed;
    // The write lock of the transaction keeps every other process out
    // between the choice and the lease.
    const std::string why = inTransaction([&]() -> std::string {
        SqliteStatement due(db_, sql::DueKeyword);
        due.bind(1, now).bind(2, now);
        const Step step = due.step();
        if (step == Step::Failed)
            return failure("claim keyword");
        if (step == Step::Done)
            return {};
        claimed = due.text(0);
        SqliteStatement lease(db_, sql::LeaseKeyword);
        lease.bind(1, storableText(owner)).bind(2, now + leaseMs).bind(3, *claimed);
        return lease.run() ? std::string() : failure("claim keyword");
    });
    if (!why.empty())
        return StoreResult<std::optional<std::string>>::failure(why);
    return claimed;
}

StoreResult<bool> SqliteStore::finishKeyword(std::string_view keyword, std::string_view owner, StoreTime now,
                                             StoreTime nextDue)
{
    std::lock_guard lock(mutex_);
    bool held = false;
    const std::string why = inTransaction([&]() -> std::string {
        SqliteStatement finish(db_, sql::FinishKeyword);
        finish.bind(1, now).bind(2, nextDue).bind(3, storableText(keyword)).bind(4, storableText(owner));
        if (!finish.run())
            return failure("finish keyword");
        held = sqlite3_changes(db_.get()) == 1;
        return {};
    });
    if (!why.empty())
        return StoreResult<bool>::failure(why);
    return held;
}

StoreResult<bool> SqliteStore::renewKeyword(std::string_view keyword, std::string_view owner, StoreTime until)
{
    std::lock_guard lock(mutex_);
    bool held = false;
    const std::string why = inTransaction([&]() -> std::string {
        SqliteStatement renew(db_, sql::RenewKeyword);
        renew.bind(1, until).bind(2, storableText(keyword)).bind(3, storableText(owner));
        if (!renew.run())
            return failure("renew keyword");
        held = sqlite3_changes(db_.get()) == 1;
        return {};
    });
    if (!why.empty())
        return StoreResult<bool>::failure(why);
    return held;
}

StoreResult<Done> SqliteStore::removeKeywords(const std::vector<std::string>& keywords)
{
    std::lock_guard lock(mutex_);
    const std::string why = inTransaction([&]() -> std::string {
        for (const std::string& keyword : keywords) {
            SqliteStatement remove(db_, sql::RemoveKeyword);
            if (!remove.bind(1, storableText(keyword)).run())
                return failure("remove keywords");
        }
        return {};
    });
    if (!why.empty())
        return StoreResult<Done>::failure(why);
    return Done{};
}

StoreResult<std::vector<KeywordState>> SqliteStore::keywords()
{
    std::lock_guard lock(mutex_);
    SqliteStatement select(db_, sql::Keywords);
    std::vector<KeywordState> keywords;
    Step step;
    while ((step = select.step()) == Step::Row)
        keywords.push_back({select.text(0), select.number(1), select.number(2), select.text(3), select.number(4)});
    if (step == Step::Failed)
        return StoreResult<std::vector<KeywordState>>::failure(failure("read keywords"));
    return keywords;
}

StoreResult<StoreCounts> SqliteStore::counts()
{
    std::lock_guard lock(mutex_);
    SqliteStatement select(db_, sql::Counts);
    if (select.step() != Step::Row)
        return StoreResult<StoreCounts>::failure(failure("counts"));
    return StoreCounts{select.number(0), select.number(1), select.number(2), select.number(3),
                       select.number(4), select.number(5), select.number(6)};
}

} // namespace tessaro::server
