// Figures for cutting a ~300 KB result page of 白菜哦, 没得比 and 值值值 into
// entries and fields (region, split, every field rule), without the network.
// Each page repeats the four full entries of the site's test fixture.
#include "search/BaicaioScraper.h"
#include "search/MeidebiScraper.h"
#include "search/ZhizhizhiScraper.h"
#include "support/Fixtures.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

using namespace tessaro::search;

constexpr std::size_t PageSize = 300 * 1024;
constexpr const char* Host = "www.deals.example";

// The fixture with its run of full entries repeated until the page is ~300 KB.
std::string resultPage(const ListPageScraper& scraper, const std::string& fixture)
{
    const std::string page = tessaro::test::loadFixture(fixture, {{"HOST", Host}});
    const std::string_view marker = scraper.layout().entryMarker;
    // Entries 1 to 4 are complete; the fifth is the sparse one that ends the list.
    const std::size_t first = page.find(marker);
    std::size_t fifth = first;
    for (int i = 0; i < 4 && fifth != std::string::npos; ++i)
        fifth = page.find(marker, fifth + 1);
    if (first == std::string::npos || fifth == std::string::npos)
        return {};
    const std::string entries = page.substr(first, fifth - first);
    std::string out = page.substr(0, first);
    while (out.size() + entries.size() < PageSize)
        out += entries;
    out += page.substr(fifth);
    return out;
}

void cutPage(benchmark::State& state, const ListPageScraper& scraper, const std::string& fixture)
{
    const std::string page = resultPage(scraper, fixture);
    const std::string root = std::string("https://") + Host;
    if (page.empty()) {
        state.SkipWithError("fixture not found");
        return;
    }
    std::size_t entries = 0;
    for (auto _ : state) {
        auto cut = scraper.cutResultPage(page, root);
        entries = cut.size();
        benchmark::DoNotOptimize(cut);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(page.size()));
    state.counters["entries"] = static_cast<double>(entries);
    state.counters["pageKB"] = static_cast<double>(page.size()) / 1024.0;
}

void BM_BaicaioCutResultPage(benchmark::State& state)
{
    static const BaicaioScraper scraper;
    cutPage(state, scraper, "baicaio/search.html");
}

void BM_MeidebiCutResultPage(benchmark::State& state)
{
    static const MeidebiScraper scraper;
    cutPage(state, scraper, "meidebi/search.html");
}

void BM_ZhizhizhiCutResultPage(benchmark::State& state)
{
    static const ZhizhizhiScraper scraper;
    cutPage(state, scraper, "zhizhizhi/search.html");
}

} // namespace

BENCHMARK(BM_BaicaioCutResultPage)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MeidebiCutResultPage)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ZhizhizhiCutResultPage)->Unit(benchmark::kMicrosecond);
