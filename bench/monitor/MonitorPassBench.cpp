// A monitoring pass with the network left out: a feed of 1,000 new deals
// matched against 500 rules read from the monitor list for every deal, with
// the matching deals put into the result table and handed over as cards.
// Budget: under 20 ms per pass.
#include "controls/HeadlessControlState.h"
#include "controls/MainWindowControls.h"
#include "settings/Settings.h"
#include "links/DirectLinkResolver.h"
#include "monitor/MonitorCycle.h"
#include "monitor/MonitorEntry.h"
#include "search/HandoverSlot.h"
#include "search/ResultTable.h"
#include "client/ServiceClient.h"
#include "support/ServiceFake.h"
#include "support/QuietUiDispatcher.h"
#include "util/text/UrlCoding.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

using namespace tessaro;

constexpr int DealCount = 1000;
constexpr int RuleCount = 500;

const char* const Brands[] = {"苹果", "华为", "小米", "索尼", "美的", "格力", "海尔", "联想", "戴尔", "三星"};
const char* const Goods[] = {"手机", "耳机", "电视", "空调", "冰箱", "笔记本", "显示器", "洗衣机", "平板", "手表"};
const char* const Shops[] = {"京东", "淘宝", "天猫超市", "拼多多", "苏宁"};
const char* const Sites[] = {"什么值得买", "白菜哦", "没得比", "慢慢买", "值值值", "聚超值"};

std::string feedReply()
{
    std::vector<test::FeedEntry> deals;
    for (int i = 0; i < DealCount; ++i) {
        test::FeedEntry deal;
        const std::string title = std::string(Brands[i % 10]) + " " + Goods[(i / 10) % 10] + " 第" + std::to_string(i)
                                + "代 官方旗舰店 限时特价 包邮";
        deal.biaoti = util::urlEncode(title, true, true);
        deal.yuanlianjie = "https://deal.test/p/" + std::to_string(i);
        deal.jiage = std::to_string(50 + (i * 37) % 5000) + ".9元";
        deal.dspt = Shops[i % 5];
        deal.xspt = Sites[i % 6];
        deal.zhidalianjie = "https://go.test/" + std::to_string(i);
        deal.neirong = util::urlEncode("到手价好价，叠加优惠券更划算", true, true);
        deal.gxshijian = "2024-05-12+10:30:00";
        deals.push_back(std::move(deal));
    }
    return test::dealFeedReply(deals);
}

void fillRules(controls::ControlState& controls)
{
    for (int i = 0; i < RuleCount; ++i) {
        monitor::MonitorEntry entry;
        entry.number = std::to_string(i + 1);
        // Most rules look for goods the feed does not have; one in ten for
        // a brand and a kind of goods it has.
        entry.words = i % 10 == 0 ? std::string(Brands[i % 10]) + " " + Goods[(i / 10) % 10]
                                  : "型号" + std::to_string(i) + " 旗舰";
        entry.excludeWords = "二手 翻新";
        entry.minPrice = i % 3 == 0 ? "100" : "";
        entry.maxPrice = i % 3 == 0 ? "3000" : "";
        entry.sites = "什么值得买 白菜哦 没得比 慢慢买 值值值 聚超值";
        entry.shops = "淘宝 京东 拼多多 天猫超市 其它";
        entry.pushTarget = "电脑端提醒";
        controls.appendRow(controls::MonitorReportList, entry.toRow());
    }
}

void BM_MonitorPass(benchmark::State& state)
{
    const std::string reply = feedReply();
    const settings::Settings settings = settings::Settings::parse("[Settings]\nServiceHost=http://127.0.0.1:1\n");
    controls::HeadlessControlState controls;
    fillRules(controls);
    test::QuietUiDispatcher ui;
    search::ResultTable table;
    search::HandoverSlot handover(table, ui);
    client::ServiceClient client(settings);
    const links::DirectLinkResolver resolver(settings);
    int rows = 0;
    for (auto _ : state) {
        state.PauseTiming();
        table.clear();
        // A fresh cycle: no deal seen yet, so the pass takes all 1,000.
        monitor::MonitorCycle cycle({controls, ui, settings, table, handover, client, resolver, {}, std::nullopt});
        state.ResumeTiming();
        const auto report = cycle.matchDealFeed(reply, {});
        benchmark::DoNotOptimize(report);
        rows = report.rowsAdded;
    }
    state.counters["rowsAdded"] = rows;
}
BENCHMARK(BM_MonitorPass)->Unit(benchmark::kMillisecond);

} // namespace
