// The service's own monitoring on both store backends: uploaded rules and
// stored deals in, pushes to loopback push services out, each deal once per
// rule, across restarts and across monitors sharing one database.
#include "ForwardingStore.h"
#include "StoreBackends.h"

#include "monitor/MonitorAlert.h"
#include "client/ServiceClient.h"
#include "server/alerts/RuleIndex.h"
#include "server/alerts/ServerMonitor.h"
#include "support/ManualClock.h"
#include "support/PushServices.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>
#include <thread>

namespace tessaro::server::server_monitor_test {
namespace {

using test::openStore;

monitor::FeedDeal deal(std::string title, std::string shop, std::string directLink)
{
    monitor::FeedDeal d;
    d.title = std::move(title);
    d.dealLink = "https://deals.example/" + directLink;
    d.priceText = "19.9元";
    d.shopText = std::move(shop);
    d.siteText = "什么值得买";
    d.directLink = "https://shop.example/" + directLink;
    d.coupons = {"满减|https://coupon.example/1", "", "", ""};
    return d;
}

StoredRule rule(std::string words, std::string excludeWords, std::string pushTarget, bool pushable = true)
{
    StoredRule r;
    r.cells = {std::move(words), std::move(excludeWords), "", "30", "什么值得买",
               "京东 淘宝 其它", std::move(pushTarget)};
    r.pushable = pushable;
    return r;
}

// How often each (key, title, first line of the text) arrived: a deal pushed
// for one rule is one entry.
std::map<std::string, int> tally(const std::vector<tessaro::test::ReceivedPush>& pushes)
{
    std::map<std::string, int> counts;
    for (const tessaro::test::ReceivedPush& push : pushes)
        ++counts[push.channel + " " + push.key + " " + push.title + " / " + push.text.substr(0, push.text.find('\r'))];
    return counts;
}

// A store whose deals `hidden` are not read yet, as a deal of a transaction
// that took its id before others but commits after them.
class LateCommitStore : public test::ForwardingStore {
public:
    using test::ForwardingStore::ForwardingStore;
    std::set<std::int64_t> hidden;

    StoreResult<std::vector<StoredDeal>> dealsAfter(std::int64_t afterId, int limit) override
    {
        auto deals = store_.dealsAfter(afterId, limit);
        if (!deals)
            return deals;
        std::vector<StoredDeal> shown = std::move(deals).value();
        std::erase_if(shown, [this](const StoredDeal& deal) { return hidden.contains(deal.id); });
        return shown;
    }
};

template <typename Backend>
class ServerMonitorTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(pushes.running());
        location = Backend::freshLocation();
        store = openStore(location);
        ASSERT_NE(store, nullptr);
    }

    ServerMonitor::Options options() const
    {
        ServerMonitor::Options o;
        o.settings = settings::Settings::parse("[Settings]\n" + pushes.settingsLines());
        o.config.conversionTemplates[0] = "https://aff.example/go?u={url}";
        return o;
    }

    tessaro::test::PushServices pushes;
    // Stands still: the monitors look when a test calls lookOnce or wakes them.
    tessaro::test::ManualClock clock;
    std::ostringstream logText;
    ServiceLog log{logText};
    ServiceMetrics metrics;
    std::string location;
    std::unique_ptr<ServiceStore> store;
};

struct BackendNames {
    template <typename T>
    static std::string GetName(int)
    {
        return T::Name;
    }
};

using Backends = testing::Types<test::SqliteBackend, test::PostgresBackend>;
TYPED_TEST_SUITE(ServerMonitorTest, Backends, BackendNames);

TYPED_TEST(ServerMonitorTest, PushesEachMatchingDealOncePerRuleAndNeverAfterARestart)
{
    ServiceStore& store = *this->store;
    ASSERT_TRUE(store.replaceRules("machine-1",
                                   {rule("牙膏", "", "息知|XZ_KEY_ONE"), rule("牙膏", "旧", "即时达|JSD_KEY_ONE"),
                                    rule("牙膏", "", "电脑端提醒", false), rule("", "", "息知|XZ_KEY_ALL")}));
    ASSERT_TRUE(store.replaceRules("machine-2", {rule("洗衣液 大瓶", "", "WxPusher|UID_TWO")}));
    // A program's own monitor list: that program pushes for it itself.
    ASSERT_TRUE(store.replaceRules(client::LocalRulesId, {rule("牙膏", "", "息知|XZ_KEY_LOCAL")}));
    ASSERT_TRUE(store.addDeals({deal("云南白药牙膏", "天猫旗舰店", "1"), deal("旧款牙膏", "京东自营", "2"),
                                deal("大瓶洗衣液", "京东自营", "3"), deal("洗衣液", "京东自营", "4")},
                               1000));

    ServerMonitor monitor(store, this->log, this->metrics, this->clock, this->options());
    const ServerMonitor::Look first = monitor.lookOnce();
    EXPECT_EQ(first.deals, 4);
    EXPECT_EQ(first.sent, 8);
    EXPECT_EQ(first.failed, 0);
    const std::map<std::string, int> expected = {
        {"息知 XZ_KEY_ONE 牙膏 有新的优惠信息 / 云南白药牙膏", 1},
        {"息知 XZ_KEY_ONE 牙膏 有新的优惠信息 / 旧款牙膏", 1},
        {"即时达 JSD_KEY_ONE 牙膏 有新的优惠信息 / 云南白药牙膏", 1},
        {"WxPusher UID_TWO 洗衣液 大瓶 有新的优惠信息 / 大瓶洗衣液", 1},
        {"息知 XZ_KEY_ALL  有新的优惠信息 / 云南白药牙膏", 1},
        {"息知 XZ_KEY_ALL  有新的优惠信息 / 旧款牙膏", 1},
        {"息知 XZ_KEY_ALL  有新的优惠信息 / 大瓶洗衣液", 1},
        {"息知 XZ_KEY_ALL  有新的优惠信息 / 洗衣液", 1},
    };
    EXPECT_EQ(tally(this->pushes.received()), expected);

    // The alert is the monitoring pass's own, its links converted by the
    // service's template for the deal's platform (淘宝 here, none for 京东).
    const monitor::FeedDeal taobao = deal("云南白药牙膏", "天猫旗舰店", "1");
    bool sawTaobao = false;
    for (const tessaro::test::ReceivedPush& push : this->pushes.received()) {
        if (push.key != "XZ_KEY_ONE" || push.text.find("云南白药") == std::string::npos)
            continue;
        sawTaobao = true;
        const std::string plain = monitor::alertBody(taobao);
        EXPECT_NE(push.text, plain);
        EXPECT_NE(push.text.find("https://aff.example/go?u=https%3A%2F%2Fshop.example%2F1"), std::string::npos)
            << push.text;
        EXPECT_EQ(push.text.find("\r\nhttps://shop.example/1"), std::string::npos);
    }
    EXPECT_TRUE(sawTaobao);

    // A second look finds nothing new; a new deal is pushed for its rules only.
    EXPECT_EQ(monitor.lookOnce().sent, 0);
    ASSERT_TRUE(store.addDeals({deal("牙膏 三支装", "京东自营", "5")}, 2000));
    const ServerMonitor::Look second = monitor.lookOnce();
    EXPECT_EQ(second.deals, 1);
    EXPECT_EQ(second.sent, 3);
    EXPECT_EQ(this->pushes.received().size(), 11u);

    // After a restart (a new store connection and monitor) the deals are
    // looked at again, and nothing is pushed twice.
    std::unique_ptr<ServiceStore> reopened = openStore(this->location);
    ASSERT_NE(reopened, nullptr);
    ServerMonitor restarted(*reopened, this->log, this->metrics, this->clock, this->options());
    const ServerMonitor::Look afterRestart = restarted.lookOnce();
    EXPECT_EQ(afterRestart.deals, 5);
    EXPECT_EQ(afterRestart.matches, 11);
    EXPECT_EQ(afterRestart.sent, 0);
    EXPECT_EQ(this->pushes.received().size(), 11u);

    const std::string exposition = this->metrics.exposition({});
    EXPECT_NE(exposition.find("channel=\"息知\",outcome=\"sent\"} 8"), std::string::npos) << exposition;
    EXPECT_NE(exposition.find("channel=\"即时达\",outcome=\"sent\"} 2"), std::string::npos) << exposition;
    for (const char* key : {"XZ_KEY_ONE", "JSD_KEY_ONE", "UID_TWO", "XZ_KEY_ALL"})
        EXPECT_EQ(this->logText.str().find(key), std::string::npos) << key;
}

TYPED_TEST(ServerMonitorTest, AFailedPushIsCountedAndNotSentAgain)
{
    ServiceStore& store = *this->store;
    ASSERT_TRUE(store.replaceRules("machine-1", {rule("牙膏", "", "息知|XZ_SECRET")}));
    ASSERT_TRUE(store.addDeals({deal("牙膏", "京东自营", "1")}, 1000));
    ServerMonitor::Options options = this->options();
    options.settings = settings::Settings::parse("[Settings]\nXizhiBaseAddress=http://127.0.0.1:1\n");
    ServerMonitor monitor(store, this->log, this->metrics, this->clock, options);
    const ServerMonitor::Look look = monitor.lookOnce();
    EXPECT_EQ(look.failed, 1);
    EXPECT_EQ(look.sent, 0);
    EXPECT_NE(this->metrics.exposition({}).find("channel=\"息知\",outcome=\"failed\"} 1"), std::string::npos);
    EXPECT_NE(this->logText.str().find("got no reply"), std::string::npos);
    EXPECT_EQ(this->logText.str().find("XZ_SECRET"), std::string::npos);

    ServerMonitor again(store, this->log, this->metrics, this->clock, this->options());
    EXPECT_EQ(again.lookOnce().sent, 0);
    EXPECT_TRUE(this->pushes.received().empty());
}

TYPED_TEST(ServerMonitorTest, QuietHoursHoldPushesForOneDigestThatOutlivesARestart)
{
    ServiceStore& store = *this->store;
    ASSERT_TRUE(store.replaceRules("machine-1", {rule("牙膏", "", "息知|XZ_QUIET")}));
    ASSERT_TRUE(store.addDeals({deal("牙膏 一号", "京东自营", "1"), deal("牙膏 二号", "京东自营", "2")}, 1000));
    // 23:30 and 07:30 in the tests' time zone (UTC+8).
    tessaro::test::ManualClock lateEvening(1797262200LL * 1000);
    ServerMonitor::Options options = this->options();
    options.settings =
        settings::Settings::parse("[Settings]\nQuietHours=23:00-07:00\n" + this->pushes.settingsLines());
    options.heldPushesFile = tessaro::test::makeTempDir("server-quiet") / "held.json";

    {
        ServerMonitor monitor(store, this->log, this->metrics, lateEvening, options);
        const ServerMonitor::Look night = monitor.lookOnce();
        EXPECT_EQ(night.held, 2);
        EXPECT_EQ(night.sent, 0);
        EXPECT_TRUE(this->pushes.received().empty());
    }
    ASSERT_TRUE(lateEvening.advance(std::chrono::hours(8)));
    ServerMonitor restarted(store, this->log, this->metrics, lateEvening, options);
    EXPECT_EQ(restarted.lookOnce().digests, 1);
    EXPECT_EQ(restarted.lookOnce().digests, 0);
    const auto received = this->pushes.received();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].key, "XZ_QUIET");
    EXPECT_EQ(received[0].title, "优惠信息汇总（2 条）");
    EXPECT_NE(this->metrics.exposition({}).find("channel=\"息知\",outcome=\"held\"} 2"), std::string::npos);
}

TYPED_TEST(ServerMonitorTest, ADealCommittedBelowIdsAlreadySeenIsStillPushed)
{
    ASSERT_TRUE(this->store->replaceRules("machine-1", {rule("牙膏", "", "息知|XZ_LATE")}));
    LateCommitStore store(*this->store);
    ServerMonitor monitor(store, this->log, this->metrics, this->clock, this->options());
    EXPECT_EQ(monitor.lookOnce().deals, 0);
    ASSERT_TRUE(store.addDeals({deal("牙膏 早", "京东自营", "1"), deal("牙膏 晚", "京东自营", "2")}, 1000));
    const auto stored = store.newestDeals(2);
    ASSERT_TRUE(stored);
    store.hidden = {stored->back().id}; // the first id commits last
    EXPECT_EQ(monitor.lookOnce().sent, 1);
    store.hidden.clear();
    const ServerMonitor::Look late = monitor.lookOnce();
    EXPECT_EQ(late.deals, 1);
    EXPECT_EQ(late.sent, 1);
    EXPECT_EQ(monitor.lookOnce().deals, 0);
    EXPECT_EQ(this->pushes.received().size(), 2u);
}

TYPED_TEST(ServerMonitorTest, TwoMonitorsOnOneDatabaseNeverPushADealTwiceForARule)
{
    std::unique_ptr<ServiceStore> other = openStore(this->location);
    ASSERT_NE(other, nullptr);
    ServiceStore& store = *this->store;
    std::vector<StoredRule> rules;
    for (int i = 0; i < 5; ++i)
        rules.push_back(rule("牙膏", "", "息知|XZ_" + std::to_string(i)));
    ASSERT_TRUE(store.replaceRules("machine-1", rules));

    // Far above the hourly caps, which are not what this test is about.
    ServerMonitor::Options options = this->options();
    options.settings = settings::Settings::parse("[Settings]\nMaxPushesPerHour=1000\n" + this->pushes.settingsLines());
    options.config.maxPushesPerTargetPerHour = 1000;
    ServerMonitor one(store, this->log, this->metrics, this->clock, options);
    ServerMonitor two(*other, this->log, this->metrics, this->clock, options);
    one.start();
    two.start();
    constexpr int Deals = 40;
    for (int i = 0; i < Deals; ++i) {
        ASSERT_TRUE(store.addDeals({deal("牙膏 " + std::to_string(i), "京东自营", std::to_string(i))}, 1000 + i));
        one.wake();
        two.wake();
        if (i % 8 == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // Both looked at every deal once their looks find nothing new.
    for (int round = 0; round < 500 && this->pushes.received().size() < Deals * rules.size(); ++round)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    one.stop();
    two.stop();
    EXPECT_EQ(one.lookOnce().sent + two.lookOnce().sent, 0);

    const std::map<std::string, int> counts = tally(this->pushes.received());
    EXPECT_EQ(counts.size(), Deals * rules.size());
    for (const auto& [push, count] : counts)
        EXPECT_EQ(count, 1) << push;
}

// Many machine ids with rules for one target, looked at by two monitors on
// one database at once, push to it no more than MaxPushesPerTargetPerHour
// times in an hour; another target is not held back, and the next hour it
// is pushed to again. Bent variants of the key that reached the store are
// never pushed to.
TYPED_TEST(ServerMonitorTest, OneTargetHearsAtMostTheCapAcrossMachineIdsAndProcesses)
{
    std::unique_ptr<ServiceStore> other = openStore(this->location);
    ASSERT_NE(other, nullptr);
    ServiceStore& store = *this->store;
    constexpr int MachineIds = 30;
    for (int i = 0; i < MachineIds; ++i) {
        const std::string n = std::to_string(i);
        ASSERT_TRUE(store.replaceRules("machine-" + n,
                                       {rule("牙膏", "", "即时达|VICTIM"), rule("牙膏", "", "即时达|VICTIM&n=" + n)}));
    }
    ASSERT_TRUE(store.replaceRules("machine-own", {rule("牙膏", "", "即时达|OWN")}));
    ASSERT_TRUE(store.addDeals(
        {deal("牙膏 一", "京东自营", "1"), deal("牙膏 二", "京东自营", "2"), deal("牙膏 三", "京东自营", "3")}, 1000));

    // The monitors' own hourly cap is far above it: only the shared one holds.
    ServerMonitor::Options options = this->options();
    options.settings = settings::Settings::parse("[Settings]\nMaxPushesPerHour=1000\n" + this->pushes.settingsLines());
    options.config.maxPushesPerTargetPerHour = 5;
    ServerMonitor one(store, this->log, this->metrics, this->clock, options);
    ServerMonitor two(*other, this->log, this->metrics, this->clock, options);
    ServerMonitor::Look first, second;
    {
        std::jthread a([&] { first = one.lookOnce(); });
        std::jthread b([&] { second = two.lookOnce(); });
    }
    const auto toKey = [this](const std::string& key) {
        int count = 0;
        for (const tessaro::test::ReceivedPush& push : this->pushes.received())
            count += push.key == key ? 1 : 0;
        return count;
    };
    EXPECT_EQ(toKey("VICTIM"), 5);
    EXPECT_EQ(toKey("OWN"), 3);
    EXPECT_EQ(this->pushes.received().size(), 8u);
    EXPECT_EQ(first.sent + second.sent, 8);
    EXPECT_EQ(first.capped + second.capped, MachineIds * 3 - 5);
    EXPECT_NE(this->metrics.exposition({}).find("channel=\"即时达\",outcome=\"capped\"} 85"), std::string::npos);
    // Told in the log once by each monitor that dropped pushes, without the key.
    const std::string logged = this->logText.str();
    int told = 0;
    for (auto at = logged.find("MaxPushesPerTargetPerHour"); at != std::string::npos;
         at = logged.find("MaxPushesPerTargetPerHour", at + 1))
        ++told;
    EXPECT_GE(told, 1);
    EXPECT_LE(told, 2) << logged;
    EXPECT_EQ(logged.find("VICTIM"), std::string::npos);

    // The next hour the target is pushed to again.
    ASSERT_TRUE(this->clock.advance(std::chrono::hours(1)));
    ASSERT_TRUE(store.addDeals({deal("牙膏 四", "京东自营", "4")}, 5000));
    const ServerMonitor::Look later = one.lookOnce();
    EXPECT_EQ(later.sent, 6);
    EXPECT_EQ(toKey("VICTIM"), 10);
}

TYPED_TEST(ServerMonitorTest, AStartedMonitorLooksAgainOnceItsIntervalHasPassed)
{
    ServiceStore& store = *this->store;
    ASSERT_TRUE(store.replaceRules("machine-1", {rule("牙膏", "", "息知|XZ_ROUND")}));
    ServerMonitor::Options options = this->options();
    options.interval = std::chrono::seconds(2);
    ServerMonitor monitor(store, this->log, this->metrics, this->clock, options);
    monitor.start();
    // The first look found nothing; the monitor waits for its next.
    ASSERT_TRUE(this->clock.awaitWaiters(1));
    ASSERT_TRUE(store.addDeals({deal("牙膏", "京东自营", "1")}, 1000));

    // Nobody woke it: the deal waits for the next look, an interval on.
    ASSERT_TRUE(this->clock.advance(std::chrono::milliseconds(1999)));
    EXPECT_TRUE(this->pushes.received().empty());
    ASSERT_TRUE(this->clock.advance(std::chrono::milliseconds(1)));
    EXPECT_EQ(this->pushes.received().size(), 1u);
    monitor.stop();
    EXPECT_NE(this->metrics.exposition({}).find("\ntessaro_monitor_looks_total 2\n"), std::string::npos);
}

// The server's pass reads a price range as the program's pass does: the
// price after a currency sign or a word.
TYPED_TEST(ServerMonitorTest, APriceRangeReadsThePriceAfterACurrencySignOrAWord)
{
    ServiceStore& store = *this->store;
    StoredRule ranged = rule("牙膏", "", "息知|XZ_KEY_ONE");
    ranged.cells[2] = "10";
    ranged.cells[3] = "100";
    ASSERT_TRUE(store.replaceRules("machine-1", {ranged}));
    std::vector<monitor::FeedDeal> deals;
    for (const char* price : {"¥49.9", "券后¥89.9", "¥129", "¥ 5"}) {
        deals.push_back(deal(std::string("牙膏 ") + price, "京东自营", std::to_string(deals.size() + 1)));
        deals.back().priceText = price;
    }
    ASSERT_TRUE(store.addDeals(deals, 1000));

    ServerMonitor monitor(store, this->log, this->metrics, this->clock, this->options());
    EXPECT_EQ(monitor.lookOnce().sent, 2);
    const std::map<std::string, int> expected = {
        {"息知 XZ_KEY_ONE 牙膏 有新的优惠信息 / 牙膏 ¥49.9", 1},
        {"息知 XZ_KEY_ONE 牙膏 有新的优惠信息 / 牙膏 券后¥89.9", 1},
    };
    EXPECT_EQ(tally(this->pushes.received()), expected);
}

// The index only spares tests: it takes exactly what matchesRule takes.
// One JD item behind three sites' posts alerts a rule once, naming the other
// sites' prices; a later post alerts again only when cheaper by RepeatDrop,
// also after a restart, since the store keeps what was alerted.
TYPED_TEST(ServerMonitorTest, AnItemPostedOnThreeSitesIsPushedOnceUntilItIsCheaperByTheDrop)
{
    ServiceStore& store = *this->store;
    StoredRule phone = rule("牙膏", "", "即时达|JSD_ITEM");
    phone.cells[4] = "什么值得买 白菜哦 值值值 没得比";
    phone.cells[3] = "";
    ASSERT_TRUE(store.replaceRules("machine-1", {phone}));
    const auto post = [](const std::string& n, const std::string& site, const std::string& price) {
        monitor::FeedDeal d = deal("云南白药牙膏", "京东自营", n);
        // Each site's link to the one item.
        d.directLink = "https://item.jd.com/100012.html?from=" + n;
        d.dealLink = "https://deals.example/" + site + "/" + n;
        d.siteText = site;
        d.priceText = price;
        return d;
    };
    // Stored oldest first: the first two wait for the cheapest, stored last.
    ASSERT_TRUE(store.addDeals({post("1", "值值值", "92元"), post("2", "白菜哦", "¥89.9"),
                                post("3", "什么值得买", "¥88")},
                               this->clock.now()));
    auto monitor = std::make_unique<ServerMonitor>(store, this->log, this->metrics, this->clock, this->options());
    EXPECT_EQ(monitor->lookOnce().sent, 1);
    ASSERT_EQ(this->pushes.received().size(), 1u);
    const std::string body = this->pushes.received()[0].text;
    EXPECT_NE(body.find("¥88\r\n同款：白菜哦 ¥89.9，值值值 ¥92\r\n"), std::string::npos) << body;

    // 2 % below the alert: no push; a restart; 6 % below: a push.
    ASSERT_TRUE(this->clock.advance(std::chrono::hours(1)));
    ASSERT_TRUE(store.addDeals({post("4", "没得比", "¥86.2")}, this->clock.now()));
    EXPECT_EQ(monitor->lookOnce().sent, 0);
    monitor = std::make_unique<ServerMonitor>(store, this->log, this->metrics, this->clock, this->options());
    monitor->lookOnce();
    ASSERT_TRUE(store.addDeals({post("5", "白菜哦", "¥82.7")}, this->clock.now()));
    EXPECT_EQ(monitor->lookOnce().sent, 1);
    ASSERT_EQ(this->pushes.received().size(), 2u);
    EXPECT_NE(this->pushes.received()[1].text.find("¥82.7\r\n同款：没得比 ¥86.2，什么值得买 ¥88，值值值 ¥92\r\n"),
              std::string::npos)
        << this->pushes.received()[1].text;
    ASSERT_TRUE(store.addDeals({post("6", "值值值", "¥81.1")}, this->clock.now()));
    EXPECT_EQ(monitor->lookOnce().sent, 0);
    EXPECT_EQ(this->pushes.received().size(), 2u);
}

TEST(RuleIndexTest, TakesWhatTheRulesTake)
{
    std::vector<StoredRule> rules = {
        rule("牙膏", "", "息知|a"),      rule("白药 牙膏", "", "息知|b"),
        rule("膏", "", "息知|c"),        rule(" 牙膏", "", "息知|d"),
        rule("", "旧", "息知|e"),        rule("牙膏", "", "电脑端提醒", false),
        rule("牙膏", "", "电脑端提醒"),  rule("a", "", "息知|f"),
        rule("ab", "", "息知|g"),        rule("牙膏 云南白药", "药", "息知|h"),
        rule("牙膏 牙膏", "", "息知|i"), rule("白药  牙膏 ", "", "息知|j"),
        rule("牙 膏 云", "", "息知|k"),
    };
    const RuleIndex index(rules);
    EXPECT_EQ(index.size(), 11u); // desktop-only and channel-less rules left out
    for (const char* title : {"云南白药牙膏", "旧牙膏", "ab牙", "", "a", "b牙膏", "无关"}) {
        const monitor::FeedDeal d = deal(title, "京东自营", "1");
        const monitor::DealFacts facts = monitor::DealFacts::of(d);
        std::vector<std::uint32_t> expected;
        for (std::uint32_t i = 0; i < index.size(); ++i)
            if (monitor::matchesRule(RuleIndex::viewOf(index.rule(i)), facts))
                expected.push_back(i);
        EXPECT_EQ(index.matches(facts), expected) << title;
    }
}

} // namespace
} // namespace tessaro::server::server_monitor_test
