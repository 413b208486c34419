// Figures for result pages no real site sends, network excluded: a page of
// 50,000 entries and a page of 100,000 bare entry markers, each cut into
// deals and the deals put into the result table by their update time (the
// work a worker does between the page's arrival and the hand-over of its
// rows). Budget: under one second for either page of any site. A last figure
// puts N rows into the table newest last, so each goes to the top (the worst
// order): placing a row is a binary search, inserting it moves the pointers
// of the rows below. Six capped pages make at most 3,000 rows.
#include "search/BaicaioScraper.h"
#include "search/DealRow.h"
#include "search/JuchaozhiEntry.h"
#include "search/ManmanbuyEntry.h"
#include "search/MeidebiScraper.h"
#include "search/ResultTable.h"
#include "search/ShenmezhidemaiEntry.h"
#include "search/UpdateTime.h"
#include "search/ZhizhizhiScraper.h"
#include "util/text/RegexMatcher.h"

#include "support/HostileSite.h"

#include <benchmark/benchmark.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using namespace tessaro::search;
using tessaro::test::HostileEntries;
using tessaro::test::HostilePageSite;

constexpr std::string_view Root = "http://127.0.0.1:9";

// A deal as cut and its time text.
using CutDeal = std::pair<DealItem, std::string>;

template <class Entries>
std::vector<CutDeal> withTimes(Entries&& entries)
{
    std::vector<CutDeal> deals;
    for (auto& entry : entries)
        deals.emplace_back(std::move(entry.deal), std::move(entry.timeText));
    return deals;
}

std::vector<CutDeal> cutPage(HostilePageSite site, const std::string& page, tessaro::util::RegexMatcher& matcher)
{
    switch (site) {
    case HostilePageSite::Shenmezhidemai: {
        std::vector<CutDeal> deals;
        // The fields the row shows before the deal's own page completes it.
        for (ShenmezhidemaiEntry& entry : cutShenmezhidemaiResultPage(page, matcher)) {
            DealItem deal;
            deal.title = std::move(entry.title);
            deal.dealLink = std::move(entry.dealLink);
            deal.platformText = std::move(entry.platformText);
            deals.emplace_back(std::move(deal), std::move(entry.timeText));
        }
        return deals;
    }
    case HostilePageSite::Baicaio:
        return withTimes(BaicaioScraper().cutResultPage(page, Root));
    case HostilePageSite::Meidebi:
        return withTimes(MeidebiScraper().cutResultPage(page, Root));
    case HostilePageSite::Manmanbuy:
        return withTimes(cutManmanbuyPage(page, Root, matcher));
    case HostilePageSite::Zhizhizhi:
        return withTimes(ZhizhizhiScraper().cutResultPage(page, Root));
    case HostilePageSite::Juchaozhi:
        break;
    }
    return withTimes(cutJuchaozhiPage(page));
}

void cutAndInsert(benchmark::State& state, HostilePageSite site, const HostileEntries& entries)
{
    const std::string page = tessaro::test::hostileResultPage(site, entries);
    tessaro::util::RegexMatcher matcher;
    std::size_t rows = 0;
    for (auto _ : state) {
        ResultTable table;
        const auto generation = table.clear();
        for (auto& [deal, timeText] : cutPage(site, page, matcher)) {
            deal.updateTime = parseUpdateTime(timeText);
            insertDealRow(table, deal, generation);
        }
        rows = static_cast<std::size_t>(table.rowCount());
        benchmark::DoNotOptimize(rows);
    }
    state.counters["rows"] = static_cast<double>(rows);
    state.counters["pageMB"] = static_cast<double>(page.size()) / (1024.0 * 1024.0);
}

void BM_FiftyThousandEntryPage(benchmark::State& state)
{
    cutAndInsert(state, static_cast<HostilePageSite>(state.range(0)), {.deals = 50'000});
}

void BM_HundredThousandMarkerPage(benchmark::State& state)
{
    cutAndInsert(state, static_cast<HostilePageSite>(state.range(0)), {.emptyMarkers = 100'000});
}

void BM_InsertRowsAtTheTop(benchmark::State& state)
{
    DealItem deal;
    deal.title = "deal";
    deal.platformText = "京东 白菜哦";
    for (auto _ : state) {
        ResultTable table;
        const auto generation = table.clear();
        for (std::int64_t time = 0; time < state.range(0); ++time) {
            deal.updateTime = time;
            insertDealRow(table, deal, generation);
        }
        benchmark::DoNotOptimize(table.rowCount());
    }
}

// Arguments: the sites in HostilePageSite order (什么值得买, 白菜哦, 没得比, 慢慢买, 值值值, 聚超值).
void sites(benchmark::internal::Benchmark* bench)
{
    for (int site = 0; site < 6; ++site)
        bench->Arg(site);
}

} // namespace

BENCHMARK(BM_FiftyThousandEntryPage)->Apply(sites)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HundredThousandMarkerPage)->Apply(sites)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InsertRowsAtTheTop)->Arg(500)->Arg(3'000)->Arg(50'000)->Unit(benchmark::kMillisecond);
