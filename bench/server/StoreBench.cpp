// The store's own calls on both backends, as the service makes them: a
// scrape's batch of 100 deals (new, and seen again: the price history's
// look-ups), the newest 300 deals a feed is built from, a keyword's lease
// claimed and given back, and a push recorded. SQLite in a file of a
// temporary directory; PostgreSQL on the tests' loopback server (fsync off,
// so the figures are the store's and the round trips', not the disk's).
#include "server/store/PostgresStore.h"
#include "server/store/SqliteStore.h"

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

constexpr int BatchSize = 100;
constexpr int KeywordCount = 1000;

monitor::FeedDeal deal(int n)
{
    monitor::FeedDeal d;
    d.title = "标题 " + std::to_string(n) + " 奶粉 900g 3段 京东自营 满199减100";
    d.dealLink = "https://www.smzdm.example/p/" + std::to_string(n) + "/";
    d.priceText = std::to_string(50 + n % 400) + ".9元";
    d.shopText = "京东自营";
    d.siteText = "什么值得买";
    d.directLink = "https://item.jd.com/" + std::to_string(100'000'000 + n) + ".html";
    d.coupons = {"满减|https://q.example/" + std::to_string(n), "", "", ""};
    d.description = std::string(300, 'd');
    d.updateText = "12-01 08:30";
    d.pictureUrl = "https://img.example/" + std::to_string(n) + ".jpg";
    return d;
}

std::vector<monitor::FeedDeal> batch(int first)
{
    std::vector<monitor::FeedDeal> deals;
    for (int n = first; n < first + BatchSize; ++n)
        deals.push_back(deal(n));
    return deals;
}

struct Stores {
    std::filesystem::path folder;
    std::unique_ptr<ServiceStore> sqlite;
    std::unique_ptr<ServiceStore> postgres;
    std::string postgresError;

    Stores()
    {
        folder = std::filesystem::temp_directory_path() / ("tessaro-store-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        if (auto opened = server::SqliteStore::open(folder / "service.db"))
            sqlite = std::move(opened).value();
        test::PostgresServer& pg = test::sharedPostgresServer();
        if (!pg.running()) {
            postgresError = "PostgreSQL is not running: " + pg.error();
            return;
        }
        const std::string url = pg.freshDatabase();
        if (auto opened = server::PostgresStore::open(url))
            postgres = std::move(opened).value();
        else
            postgresError = opened.error();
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

// The store of the benchmark's backend argument (0 SQLite, 1 PostgreSQL).
ServiceStore* storeFor(benchmark::State& state)
{
    Stores& all = stores();
    ServiceStore* store = state.range(0) == 0 ? all.sqlite.get() : all.postgres.get();
    if (!store)
        state.SkipWithError(state.range(0) == 0 ? "the SQLite store could not be made" : all.postgresError.c_str());
    else
        state.SetLabel(store->backendName());
    return store;
}

// Numbers nobody used before, so each run writes rows that are new.
int fresh(int count)
{
    static int next = 0;
    const int first = next;
    next += count;
    return first;
}

void AddNewDeals(benchmark::State& state)
{
    ServiceStore* store = storeFor(state);
    if (!store)
        return;
    StoreTime now = 1'765'000'000'000;
    for (auto _ : state) {
        state.PauseTiming();
        const std::vector<monitor::FeedDeal> deals = batch(fresh(BatchSize));
        state.ResumeTiming();
        const auto added = store->addDeals(deals, now += 60'000);
        if (!added || *added != BatchSize) {
            state.SkipWithError(added ? "not every deal was new" : added.error().c_str());
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * BatchSize);
}
BENCHMARK(AddNewDeals)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// A scrape that finds what it found a minute ago: no deal is new, and every
// price is compared with the item's last one and left out.
void AddSeenDeals(benchmark::State& state)
{
    ServiceStore* store = storeFor(state);
    if (!store)
        return;
    const std::vector<monitor::FeedDeal> deals = batch(fresh(BatchSize));
    StoreTime now = 1'766'000'000'000;
    if (!store->addDeals(deals, now)) {
        state.SkipWithError("the deals could not be stored");
        return;
    }
    for (auto _ : state) {
        const auto added = store->addDeals(deals, now += 60'000);
        if (!added || *added != 0) {
            state.SkipWithError(added ? "a deal seen before counted as new" : added.error().c_str());
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * BatchSize);
}
BENCHMARK(AddSeenDeals)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void NewestDeals(benchmark::State& state)
{
    ServiceStore* store = storeFor(state);
    if (!store)
        return;
    for (int n = 0; n < 3; ++n)
        store->addDeals(batch(fresh(BatchSize)), 1'767'000'000'000 + n);
    for (auto _ : state) {
        const auto deals = store->newestDeals(300);
        if (!deals || deals->size() != 300) {
            state.SkipWithError(deals ? "fewer than 300 deals" : deals.error().c_str());
            return;
        }
        benchmark::DoNotOptimize(deals->data());
    }
}
BENCHMARK(NewestDeals)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// One scrape's bookkeeping: the longest overdue keyword leased, then given
// back due again after all the others.
void ClaimAndFinishKeyword(benchmark::State& state)
{
    ServiceStore* store = storeFor(state);
    if (!store)
        return;
    std::vector<std::string> keywords;
    const int first = fresh(KeywordCount);
    for (int n = first; n < first + KeywordCount; ++n)
        keywords.push_back("词" + std::to_string(n));
    if (!store->addKeywords(keywords, 0)) {
        state.SkipWithError("the keywords could not be stored");
        return;
    }
    StoreTime now = 1'000'000;
    for (auto _ : state) {
        ++now;
        const auto claimed = store->claimKeyword("bench", now, 60'000);
        if (!claimed || !claimed->has_value()) {
            state.SkipWithError(claimed ? "no keyword was due" : claimed.error().c_str());
            return;
        }
        if (!store->finishKeyword(**claimed, "bench", now, now)) {
            state.SkipWithError("the lease could not be given back");
            return;
        }
    }
}
BENCHMARK(ClaimAndFinishKeyword)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void RecordPush(benchmark::State& state)
{
    ServiceStore* store = storeFor(state);
    if (!store)
        return;
    for (auto _ : state) {
        const std::string deal = "https://item.jd.com/" + std::to_string(fresh(1)) + ".html";
        const auto won = store->recordPush("0123456789abcdef0123456789abcdef", deal, "息知", 1);
        if (!won || !*won) {
            state.SkipWithError(won ? "a new pair was not recorded" : won.error().c_str());
            return;
        }
    }
}
BENCHMARK(RecordPush)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
