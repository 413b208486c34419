// The price verdicts of one monitoring pass of 300 new deals, with 1,000,000
// prices stored, on both backends: the histories of the 300 items read in
// one call, then each deal judged. Goal: under 20 ms a pass.
//
// The prices: 8,000 ordinary items with 100 prices each over the last 120
// days (about 75 in a verdict's window), and 371 busy items that six sites
// post every day, 540 prices each over the 90 days (200,340 prices). The
// ordinary pass judges 300 ordinary items, the busy pass 300 busy ones.
// SQLite in a file of a temporary directory; PostgreSQL on the tests'
// loopback server. The prices are written straight into the table, as months
// of scraping would have left them, then the database's statistics are made
// (and PostgreSQL's table vacuumed).
#include "server/store/DealVerdicts.h"
#include "server/store/PgConnection.h"
#include "server/store/PostgresStore.h"
#include "server/store/SqliteConnection.h"
#include "server/store/SqliteStore.h"
#include "server/store/StoreSql.h"

#include "support/PostgresServer.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace tessaro;
using server::ServiceStore;
using server::StoreTime;

constexpr StoreTime Day = 24LL * 60 * 60 * 1000;
constexpr StoreTime Now = 1'765'000'000'000;
constexpr int OrdinaryItems = 8'000;
constexpr int OrdinaryPrices = 100;
constexpr int BusyItems = 371;
constexpr int BusyDays = 90;
constexpr int PassDeals = 300;
constexpr int RowsPerInsert = 500;

const char* const Sites[] = {"什么值得买", "白菜哦", "没得比", "慢慢买", "值值值", "聚超值"};

std::string ordinary(int n)
{
    return std::to_string(100'000'000 + n);
}

std::string busy(int n)
{
    return std::to_string(200'000'000 + n);
}

// An item's usual price, and a price around it: up to 20 % off, one in a
// hundred a bogus ¥0.01.
double basePrice(int n)
{
    return 20 + (n * 7919) % 2000;
}

double priceAround(int n, int k)
{
    if ((n + k) % 100 == 0)
        return 0.01;
    return basePrice(n) * (0.8 + 0.2 * ((n * 31 + k * 17) % 100) / 100.0);
}

struct PriceRow {
    std::string item;
    StoreTime seen;
    double price;
    const char* site;
};

template <typename Take>
void eachPrice(const Take& take)
{
    for (int n = 0; n < OrdinaryItems; ++n) {
        for (int k = 0; k < OrdinaryPrices; ++k)
            take(PriceRow{"jd:" + ordinary(n), Now - 120 * Day + k * (120 * Day / OrdinaryPrices) + n,
                          priceAround(n, k), Sites[(n + k) % 6]});
    }
    for (int n = 0; n < BusyItems; ++n) {
        for (int day = 0; day < BusyDays; ++day) {
            for (int s = 0; s < 6; ++s)
                take(PriceRow{"jd:" + busy(n), Now - (BusyDays - day) * Day + s * 600'000 + n,
                              priceAround(n, day * 6 + s), Sites[s]});
        }
    }
}

// Writes every price through `db`, RowsPerInsert to a statement, in one
// transaction; the database's reason when that fails.
std::string fill(server::SqlConnection& db, bool numbered)
{
    std::string statement = "INSERT INTO prices (item, seen, price, site) VALUES ";
    for (int i = 0; i < RowsPerInsert; ++i)
        statement += i == 0 ? "(?, ?, ?, ?)" : ", (?, ?, ?, ?)";
    if (numbered)
        statement = server::sql::numberedParameters(statement);
    std::string why = db.run("BEGIN");
    const std::unique_ptr<server::SqlStatement> insert = db.prepare(statement);
    std::vector<PriceRow> rows;
    std::vector<server::SqlValue> values;
    const auto flush = [&] {
        values.clear();
        for (const PriceRow& row : rows) {
            values.emplace_back(row.item);
            values.emplace_back(row.seen);
            values.emplace_back(row.price);
            values.emplace_back(row.site);
        }
        if (why.empty() && !insert->execute(values))
            why = insert->error();
        rows.clear();
    };
    eachPrice([&](PriceRow row) {
        rows.push_back(std::move(row));
        if (rows.size() == RowsPerInsert)
            flush();
    });
    if (!rows.empty()) {
        // The last few, one statement each.
        const std::unique_ptr<server::SqlStatement> one =
            db.prepare(numbered ? "INSERT INTO prices (item, seen, price, site) VALUES ($1, $2, $3, $4)"
                                : "INSERT INTO prices (item, seen, price, site) VALUES (?, ?, ?, ?)");
        for (const PriceRow& row : rows) {
            if (why.empty() && !one->execute({row.item, row.seen, row.price, row.site}))
                why = one->error();
        }
    }
    if (why.empty())
        why = db.run("COMMIT");
    // PostgreSQL reads an index alone only for pages its vacuum has marked
    // all-visible, which its automatic vacuum does in a running service.
    if (why.empty())
        why = db.run(numbered ? "VACUUM ANALYZE prices" : "ANALYZE");
    return why;
}

struct Stores {
    std::filesystem::path folder;
    std::unique_ptr<ServiceStore> sqlite;
    std::unique_ptr<ServiceStore> postgres;
    std::string sqliteError;
    std::string postgresError;

    Stores()
    {
        folder = std::filesystem::temp_directory_path() / ("tessaro-verdict-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        openSqlite(folder / "service.db");
        openPostgres();
    }

    void openSqlite(const std::filesystem::path& file)
    {
        if (auto made = server::SqliteStore::open(file); !made) {
            sqliteError = made.error();
            return;
        }
        std::unique_ptr<server::SqliteConnection> db = server::SqliteConnection::open(file, sqliteError);
        if (!db)
            return;
        sqliteError = fill(*db, false);
        db.reset();
        if (!sqliteError.empty())
            return;
        if (auto opened = server::SqliteStore::open(file))
            sqlite = std::move(opened).value();
        else
            sqliteError = opened.error();
    }

    void openPostgres()
    {
        test::PostgresServer& pg = test::sharedPostgresServer();
        if (!pg.running()) {
            postgresError = "PostgreSQL is not running: " + pg.error();
            return;
        }
        const std::string url = pg.freshDatabase();
        auto opened = server::PostgresStore::open(url);
        if (!opened) {
            postgresError = opened.error();
            return;
        }
        server::PgConnection db(url);
        if (!db.ok()) {
            postgresError = db.lastError();
            return;
        }
        postgresError = fill(db, true);
        if (postgresError.empty())
            postgres = std::move(opened).value();
    }

    ~Stores()
    {
        sqlite.reset();
        postgres.reset();
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
};

Stores& stores()
{
    static Stores made;
    return made;
}

// The store of the benchmark's first argument (0 SQLite, 1 PostgreSQL).
ServiceStore* storeFor(benchmark::State& state)
{
    Stores& all = stores();
    ServiceStore* store = state.range(0) == 0 ? all.sqlite.get() : all.postgres.get();
    if (!store)
        state.SkipWithError(state.range(0) == 0 ? all.sqliteError.c_str() : all.postgresError.c_str());
    else
        state.SetLabel(store->backendName());
    return store;
}

// A pass's 300 new deals, each of its own item, posted at Now: ordinary
// items (second argument 0) or busy ones (1), spread over the items stored.
std::vector<server::StoredDeal> pass(bool busyItems)
{
    std::vector<server::StoredDeal> deals;
    const int spread = busyItems ? 1 : OrdinaryItems / PassDeals;
    for (int i = 0; i < PassDeals; ++i) {
        const int n = busyItems ? i % BusyItems : i * spread;
        server::StoredDeal stored;
        stored.id = i + 1;
        stored.firstSeen = Now;
        stored.key = "https://item.jd.com/" + (busyItems ? busy(n) : ordinary(n)) + ".html";
        stored.deal.directLink = stored.key;
        stored.deal.priceText = std::to_string(basePrice(n) * (0.75 + 0.01 * (i % 30)));
        stored.deal.siteText = Sites[i % 6];
        deals.push_back(std::move(stored));
    }
    return deals;
}

void PassVerdicts(benchmark::State& state)
{
    ServiceStore* store = storeFor(state);
    if (!store)
        return;
    const std::vector<server::StoredDeal> deals = pass(state.range(1) == 1);
    std::size_t judged = 0;
    for (auto _ : state) {
        const auto verdicts = server::dealVerdicts(*store, deals);
        if (!verdicts) {
            state.SkipWithError(verdicts.error().c_str());
            return;
        }
        for (const monitor::PriceVerdict& verdict : *verdicts)
            judged += verdict.kind != monitor::VerdictKind::None || verdict.isOutlier();
        benchmark::DoNotOptimize(verdicts->data());
    }
    state.counters["judged_per_pass"] =
        benchmark::Counter(static_cast<double>(judged) / static_cast<double>(state.iterations()));
}
BENCHMARK(PassVerdicts)
    ->ArgNames({"backend", "busy"})
    ->Args({0, 0})
    ->Args({0, 1})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The verdicts alone, the histories read once before: what the pass spends
// beside the database.
void PassVerdictsWithoutTheStore(benchmark::State& state)
{
    ServiceStore* store = storeFor(state);
    if (!store)
        return;
    const std::vector<server::StoredDeal> deals = pass(state.range(1) == 1);
    std::vector<std::string> items;
    for (const server::StoredDeal& stored : deals)
        items.push_back(server::dealPrice(stored.deal)->item);
    const auto histories = store->priceHistories(items, Now - monitor::VerdictSpanMs);
    if (!histories) {
        state.SkipWithError(histories.error().c_str());
        return;
    }
    std::size_t points = 0;
    for (const auto& history : *histories)
        points += history.size();
    for (auto _ : state) {
        for (std::size_t i = 0; i < deals.size(); ++i) {
            const monitor::PriceVerdict verdict =
                monitor::priceVerdictOf(histories->at(i), server::dealPrice(deals[i].deal)->price,
                                        deals[i].deal.siteText, Now);
            benchmark::DoNotOptimize(verdict);
        }
    }
    state.counters["points_per_pass"] = benchmark::Counter(static_cast<double>(points));
}
BENCHMARK(PassVerdictsWithoutTheStore)
    ->ArgNames({"backend", "busy"})
    ->Args({0, 0})
    ->Args({0, 1})
    ->Unit(benchmark::kMillisecond);

} // namespace
