// What grows while monitoring runs for days: the result table, which every
// pass searches for each matching deal's direct link, and a monitor list
// pasted from a long shared text. Both must stay linear in their size.
#include "controls/HeadlessControlState.h"
#include "controls/MainWindowControls.h"
#include "controls/HeadlessUiDispatcher.h"
#include "settings/Settings.h"
#include "links/DirectLinkResolver.h"
#include "monitor/MonitorCycle.h"
#include "monitor/MonitorEntry.h"
#include "monitor/MonitorLine.h"
#include "monitor/MonitorSharing.h"
#include "search/HandoverSlot.h"
#include "search/ResultTable.h"
#include "client/ServiceClient.h"
#include "support/ServiceFake.h"
#include "support/QuietUiDispatcher.h"

#include <benchmark/benchmark.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace tessaro;

constexpr int DealsPerFeed = 500;

std::string feedOf(int first)
{
    std::vector<test::FeedEntry> deals;
    for (int i = first; i < first + DealsPerFeed; ++i) {
        test::FeedEntry deal;
        deal.biaoti = "%E6%89%8B%E6%9C%BA+" + std::to_string(i); // 手机 i
        deal.yuanlianjie = "https://deal.test/p/" + std::to_string(i);
        deal.jiage = "99";
        deal.dspt = "京东";
        deal.xspt = "白菜哦";
        deal.zhidalianjie = "https://go.test/" + std::to_string(i);
        deal.gxshijian = "2024-05-12+10:30:00";
        deals.push_back(std::move(deal));
    }
    return test::dealFeedReply(deals);
}

// Passes of 500 new deals each, every one matching a desktop rule, until the
// table holds state.range(0) rows: the time of all those passes together.
void BM_PassesUntilTheTableHolds(benchmark::State& state)
{
    const int total = static_cast<int>(state.range(0));
    std::vector<std::string> feeds;
    for (int first = 0; first < total; first += DealsPerFeed)
        feeds.push_back(feedOf(first));
    const settings::Settings settings = settings::Settings::parse("[Settings]\nServiceHost=http://127.0.0.1:1\n");
    controls::HeadlessControlState controls;
    monitor::MonitorEntry rule{"1",
                               "手机",
                               "",
                               "",
                               "",
                               "什么值得买 白菜哦 没得比 慢慢买 值值值 聚超值",
                               "淘宝 京东 拼多多 天猫超市 其它",
                               "电脑端提醒",
                               true};
    controls.appendRow(controls::MonitorReportList, rule.toRow());
    test::QuietUiDispatcher ui;
    client::ServiceClient client(settings);
    const links::DirectLinkResolver resolver(settings);
    for (auto _ : state) {
        search::ResultTable table;
        search::HandoverSlot handover(table, ui);
        monitor::MonitorCycle cycle({controls, ui, settings, table, handover, client, resolver, {}, std::nullopt});
        for (const std::string& feed : feeds)
            benchmark::DoNotOptimize(cycle.matchDealFeed(feed, {}));
        state.counters["rows"] = table.rowCount();
    }
}
BENCHMARK(BM_PassesUntilTheTableHolds)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);

// A paste of state.range(0) distinct rules into an empty list.
void BM_PasteRules(benchmark::State& state)
{
    std::string text;
    for (int i = 0; i < state.range(0); ++i) {
        monitor::MonitorEntry entry{"",      "型号" + std::to_string(i),           "",  "", "", " 白菜哦",
                                    " 京东", "即时达|KEY" + std::to_string(i % 7), true};
        text += monitor::monitorLine(entry) + "\r\n";
    }
    for (auto _ : state) {
        controls::HeadlessControlState controls;
        std::ostringstream out;
        controls::HeadlessUiDispatcher ui(out, {.clipboardText = text});
        const auto outcome = monitor::pasteMonitorEntries(controls, ui);
        state.counters["appended"] = outcome.appended;
    }
}
BENCHMARK(BM_PasteRules)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
