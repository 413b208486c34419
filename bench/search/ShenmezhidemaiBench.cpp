// Cutting a 什么值得买 result page of about 300 KB: region, entries and every
// field of every entry (budget: well under 2 ms per page).

#include "search/ShenmezhidemaiEntry.h"
#include "util/text/RegexMatcher.h"

#include "support/Fixtures.h"

#include <benchmark/benchmark.h>

#include <map>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using tessaro::search::ShenmezhidemaiEntry;
using tessaro::test::fillPlaceholders;

// The fixture entry repeated until the page reaches `bytes`, with varied
// malls, prices and time forms.
std::string resultPage(std::size_t bytes)
{
    // Nothing is fetched here, so any host fills the fixtures' HOST placeholder.
    const std::map<std::string, std::string> hosts{{"HOST", "search.example.test"}};
    const std::string entryShape = tessaro::test::loadFixture("shenmezhidemai/entry.html", hosts);
    const std::string frame = tessaro::test::loadFixture("shenmezhidemai/results-frame.html", hosts);
    static const char* malls[] = {"京东", "天猫", "拼多多", "淘宝", "考拉海购"};
    static const char* times[] = {"11:32", "05-12 11:32", "3小时前", "2023-05-11 08:00"};
    std::string list;
    // The frame counts toward the target, so the loop stops once list plus frame reaches `bytes`,
    // and the page overshoots by less than one entry.
    for (int i = 0; list.size() + frame.size() < bytes; ++i) {
        // Times cycle every 4 entries, malls every 5 and prices every 200. For i = 6 that gives
        // "3小时前", 天猫 and " 56.9 元 包邮 ".
        list += fillPlaceholders(entryShape, {{"ID", std::to_string(100000 + i)},
                                              {"POSITION", std::to_string(i + 1)},
                                              {"TITLE", "好奇 金装 纸尿裤 L" + std::to_string(i) + "片"},
                                              {"PRICE", " " + std::to_string(50 + i % 200) + ".9 元 包邮 "},
                                              {"TIME", times[i % 4]},
                                              {"MALL", malls[i % 5]}});
    }
    return fillPlaceholders(frame, {{"ENTRIES", list}});
}

void ShenmezhidemaiCutResultPage(benchmark::State& state)
{
    // The page is built once, before the timed loop, so only cutting is measured.
    const std::string page = resultPage(300 * 1024);
    // One matcher serves every iteration, so its construction stays out of the timing.
    tessaro::util::RegexMatcher matcher;
    std::size_t entries = 0;
    for (auto _ : state) {
        std::vector<ShenmezhidemaiEntry> cut = tessaro::search::cutShenmezhidemaiResultPage(page, matcher);
        entries = cut.size();
        // Keeps the cut result from being optimised away.
        benchmark::DoNotOptimize(cut.data());
    }
    state.counters["entries"] = static_cast<double>(entries);
    state.counters["page_kb"] = static_cast<double>(page.size()) / 1024.0;
    // Iterations times page size, so the report shows throughput per second.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * page.size()));
}
BENCHMARK(ShenmezhidemaiCutResultPage)->Unit(benchmark::kMicrosecond);

} // namespace
