// The history answer of one item (the store's query and the JSON) on a
// SQLite store holding 1,000,000 prices of 10,000 items, a year of prices
// each from six sites. Goal: under 5 ms per item.
#include "server/http/PriceHistoryReply.h"
#include "server/store/SqliteConnection.h"
#include "server/store/SqliteStore.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace tessaro;
using server::StoreTime;

constexpr int ItemCount = 10'000;
constexpr int PricesPerItem = 100;
constexpr StoreTime Day = 24LL * 60 * 60 * 1000;

const char* const Sites[] = {"什么值得买", "白菜哦", "没得比", "慢慢买", "值值值", "聚超值"};

std::string item(int n)
{
    return "jd:" + std::to_string(100'000'000 + n);
}

StoreTime nowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// A store made once for the whole run: the schema through the store, the
// prices written straight into its table in one transaction, as a year of
// scraping would have left them.
struct FilledStore {
    std::filesystem::path folder;
    std::unique_ptr<server::ServiceStore> store;
    StoreTime now = nowMs();

    FilledStore()
    {
        folder = std::filesystem::temp_directory_path() / ("tessaro-history-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        const std::filesystem::path file = folder / "service.db";
        if (!server::SqliteStore::open(file))
            return;
        std::string why;
        const std::unique_ptr<server::SqliteConnection> db = server::SqliteConnection::open(file, why);
        if (!db)
            return;
        db->run("BEGIN");
        const std::unique_ptr<server::SqlStatement> insert =
            db->prepare("INSERT INTO prices (item, seen, price, site) VALUES (?, ?, ?, ?)");
        std::mt19937 random(11);
        std::uniform_real_distribution<double> price(10, 5000);
        // Items interleaved in time, as the scrapes would have written them.
        for (int p = 0; p < PricesPerItem; ++p) {
            const StoreTime seen = now - 365 * Day + p * (365 * Day / PricesPerItem);
            for (int n = 0; n < ItemCount; ++n) {
                insert->execute({item(n), seen + n, std::round(price(random) * 10) / 10, Sites[(n + p) % 6]});
            }
        }
        db->run("COMMIT");
        db->run("ANALYZE");
        auto opened = server::SqliteStore::open(file);
        if (opened)
            store = std::move(opened).value();
    }

    ~FilledStore()
    {
        store.reset();
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
};

FilledStore& filled()
{
    static FilledStore store;
    return store;
}

void PriceHistoryAnswer(benchmark::State& state)
{
    FilledStore& filledStore = filled();
    if (!filledStore.store) {
        state.SkipWithError("the store could not be made");
        return;
    }
    std::mt19937 random(3);
    std::uniform_int_distribution<int> pick(0, ItemCount - 1);
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::string key = item(pick(random));
        const auto points = filledStore.store->priceHistory(key, filledStore.now - server::HistorySpanMs);
        if (!points || points->size() != PricesPerItem) {
            state.SkipWithError("the store gave the wrong points");
            return;
        }
        const std::string reply = server::priceHistoryReply(key, *points, filledStore.now);
        bytes += reply.size();
        benchmark::DoNotOptimize(reply.data());
    }
    state.counters["reply_bytes"] =
        benchmark::Counter(static_cast<double>(bytes) / static_cast<double>(state.iterations()));
}
BENCHMARK(PriceHistoryAnswer)->Unit(benchmark::kMillisecond);

// The feed's lowest-price marks: the 90-day lowest of the 300 items of one
// feed.
void FeedLowestPrices(benchmark::State& state)
{
    FilledStore& filledStore = filled();
    if (!filledStore.store) {
        state.SkipWithError("the store could not be made");
        return;
    }
    std::vector<std::string> items;
    for (int n = 0; n < 300; ++n)
        items.push_back(item(n * 31));
    for (auto _ : state) {
        const auto lows = filledStore.store->lowestPrices(items, filledStore.now - server::LowestSpanMs);
        benchmark::DoNotOptimize(lows);
    }
}
BENCHMARK(FeedLowestPrices)->Unit(benchmark::kMillisecond);

} // namespace
