// Cutting the entries and fields of a ~300 KB result page of 慢慢买 and of
// 聚超值, built from the test fixtures' entry shapes repeated. No network.

#include "search/JuchaozhiEntry.h"
#include "search/ManmanbuyEntry.h"
#include "util/text/RegexMatcher.h"

#include "support/Fixtures.h"

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <string_view>

namespace manmanbuy_juchaozhi_bench {
namespace {

using namespace tessaro;

constexpr std::size_t PageSize = 300 * 1024;

// The fixture page with its result region replaced by its entries repeated
// until the page holds about PageSize bytes. `firstEntry` and `listEnd` are
// markers of the fixture: the first entry's start and what follows the
// entries (kept once, at the end of the region).
std::string resultPage(const std::string& fixture, std::string_view firstEntry, std::string_view listEnd)
{
    const std::size_t entriesStart = fixture.find(firstEntry);
    const std::size_t entriesEnd = fixture.find(listEnd, entriesStart);
    if (entriesStart == std::string::npos || entriesEnd == std::string::npos)
        return {};
    const std::string_view entries = std::string_view(fixture).substr(entriesStart, entriesEnd - entriesStart);
    std::string page = fixture.substr(0, entriesStart);
    while (page.size() + (fixture.size() - entriesEnd) < PageSize)
        page.append(entries);
    page.append(fixture, entriesEnd);
    return page;
}

const std::map<std::string, std::string> Hosts = {{"HOST", "127.0.0.1:443"}, {"HTTP_HOST", "127.0.0.1:80"}};

void ManmanbuyCutResultPage(benchmark::State& state)
{
    const std::string page = resultPage(test::loadFixture("manmanbuy/results.html", Hosts),
                                        "<div class=\"clearfix bjline\"", "<div class=\"clear\"></div>");
    util::RegexMatcher matcher;
    std::size_t entries = 0;
    for (auto _ : state) {
        const auto cut = search::cutManmanbuyPage(page, "http://127.0.0.1:80", matcher);
        entries = cut.size();
        benchmark::DoNotOptimize(cut.data());
    }
    state.counters["entries"] = static_cast<double>(entries);
    state.counters["pageKB"] = static_cast<double>(page.size()) / 1024.0;
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * page.size()));
    if (entries == 0)
        state.SkipWithError("no entries cut");
}
BENCHMARK(ManmanbuyCutResultPage)->Unit(benchmark::kMicrosecond);

void JuchaozhiCutResultPage(benchmark::State& state)
{
    const std::string page =
        resultPage(test::loadFixture("juchaozhi/results.html", Hosts), "<div class=\"art\"", "<!-- 爆料列表 end");
    std::size_t entries = 0;
    for (auto _ : state) {
        const auto cut = search::cutJuchaozhiPage(page);
        entries = cut.size();
        benchmark::DoNotOptimize(cut.data());
    }
    state.counters["entries"] = static_cast<double>(entries);
    state.counters["pageKB"] = static_cast<double>(page.size()) / 1024.0;
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * page.size()));
    if (entries == 0)
        state.SkipWithError("no entries cut");
}
BENCHMARK(JuchaozhiCutResultPage)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace manmanbuy_juchaozhi_bench
