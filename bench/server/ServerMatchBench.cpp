// The service's own monitoring, matching alone (no store, no push): 1,000
// new deals against the uploaded rules of 1,000 machines with 20 rules each.
// Goal: under 50 ms for the look, the rules' index built once per look
// included.
#include "monitor/DealMatching.h"
#include "server/monitor/RuleIndex.h"

#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

namespace {

using namespace tessaro;

constexpr int DealCount = 1000;
constexpr int MachineCount = 1000;
constexpr int RulesPerMachine = 20;

const char* const Brands[] = {"苹果", "华为", "小米", "索尼", "美的", "格力", "海尔", "联想", "戴尔", "三星",
                              "飞利浦", "松下", "云南白药", "佳洁士", "蓝月亮", "立白", "安踏", "李宁", "耐克", "优衣库"};
const char* const Goods[] = {"手机", "耳机", "电视", "空调", "冰箱", "笔记本", "显示器", "洗衣机", "平板", "手表",
                             "牙膏", "洗衣液", "纸巾", "运动鞋", "羽绒服", "电饭煲", "吸尘器", "路由器", "键盘", "鼠标",
                             "充电宝", "数据线", "牛奶", "咖啡", "大米", "食用油", "洗发水", "沐浴露", "面膜", "口罩"};
// Goods as deal titles and rules name them: a kind with a qualifier
// ("无线耳机"), 300 in all, so that a deal is taken by a few dozen of the
// 20,000 rules (a user's twenty rules take a few deals in a hundred).
const char* const Qualifiers[] = {"无线", "智能", "家用", "便携", "进口", "大容量", "儿童", "专业", "迷你", "加厚"};
const char* const Shops[] = {"京东自营", "淘宝", "天猫超市", "拼多多", "苏宁"};
const char* const Sites[] = {"什么值得买", "白菜哦", "没得比", "慢慢买", "值值值", "聚超值"};
const char* const Channels[] = {"息知|XZ", "即时达|JSD", "WxPusher|UID_", "电脑端提醒"};

template <std::size_t N>
const char* pick(std::mt19937& random, const char* const (&list)[N])
{
    return list[std::uniform_int_distribution<std::size_t>(0, N - 1)(random)];
}

std::string goods(std::mt19937& random)
{
    return std::string(pick(random, Qualifiers)) + pick(random, Goods);
}

std::vector<monitor::FeedDeal> makeDeals()
{
    std::mt19937 random(7);
    std::vector<monitor::FeedDeal> deals;
    for (int i = 0; i < DealCount; ++i) {
        monitor::FeedDeal deal;
        deal.title = std::string(pick(random, Brands)) + " " + goods(random) + " 第" + std::to_string(i)
            + "代 官方旗舰店 限时特价 包邮 " + goods(random);
        deal.priceText = std::to_string(random() % 5000) + ".9元";
        deal.shopText = pick(random, Shops);
        deal.siteText = pick(random, Sites);
        deal.directLink = "https://go.test/" + std::to_string(i);
        deals.push_back(std::move(deal));
    }
    return deals;
}

std::vector<server::StoredRule> makeRules()
{
    std::mt19937 random(11);
    std::vector<server::StoredRule> rules;
    for (int machine = 0; machine < MachineCount; ++machine) {
        for (int i = 0; i < RulesPerMachine; ++i) {
            server::StoredRule rule;
            rule.machineId = "machine-" + std::to_string(machine);
            rule.position = i;
            // Most rules name a brand and a kind of goods, some a kind of
            // goods alone; a few also filter words or bound the price.
            std::string words = goods(random);
            if (random() % 4 != 0)
                words = std::string(pick(random, Brands)) + " " + words;
            const std::string target = pick(random, Channels);
            rule.cells = {words,
                          random() % 5 == 0 ? "翻新" : "",
                          random() % 3 == 0 ? "100" : "",
                          random() % 3 == 0 ? "3000" : "",
                          "什么值得买 白菜哦 没得比 慢慢买 值值值 聚超值",
                          "京东 淘宝 拼多多 其它",
                          target == "电脑端提醒" ? target : target + std::to_string(machine)};
            rule.pushable = target != "电脑端提醒";
            rules.push_back(std::move(rule));
        }
    }
    return rules;
}

// One look's matching: the index built from the stored rules, every deal's
// facts worked out and matched.
void ServerMatchLook(benchmark::State& state)
{
    const std::vector<monitor::FeedDeal> deals = makeDeals();
    const std::vector<server::StoredRule> rules = makeRules();
    std::size_t taken = 0;
    for (auto _ : state) {
        const server::RuleIndex index(rules);
        taken = 0;
        for (const monitor::FeedDeal& deal : deals)
            taken += index.matches(monitor::DealFacts::of(deal)).size();
        benchmark::DoNotOptimize(taken);
    }
    state.counters["matches"] = static_cast<double>(taken);
}
BENCHMARK(ServerMatchLook)->Unit(benchmark::kMillisecond);

// The matching alone, with the index already built.
void ServerMatchDeals(benchmark::State& state)
{
    const std::vector<monitor::FeedDeal> deals = makeDeals();
    const server::RuleIndex index(makeRules());
    for (auto _ : state) {
        std::size_t taken = 0;
        for (const monitor::FeedDeal& deal : deals)
            taken += index.matches(monitor::DealFacts::of(deal)).size();
        benchmark::DoNotOptimize(taken);
    }
}
BENCHMARK(ServerMatchDeals)->Unit(benchmark::kMillisecond);

// Every rule tested against every deal, without the index: what the index
// spares.
void ServerMatchEveryPair(benchmark::State& state)
{
    const std::vector<monitor::FeedDeal> deals = makeDeals();
    const std::vector<server::StoredRule> rules = makeRules();
    std::vector<monitor::RuleView> views;
    for (const server::StoredRule& rule : rules)
        views.push_back(server::RuleIndex::viewOf(rule));
    for (auto _ : state) {
        std::size_t taken = 0;
        for (const monitor::FeedDeal& deal : deals) {
            const monitor::DealFacts facts = monitor::DealFacts::of(deal);
            for (const monitor::RuleView& view : views)
                taken += monitor::matchesRule(view, facts) ? 1 : 0;
        }
        benchmark::DoNotOptimize(taken);
    }
}
BENCHMARK(ServerMatchEveryPair)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace
