// Monitoring passes against a loopback copy of our service and
// loopback push services: what is shown, what is sent, and what a second
// pass, a failed feed or a search during a pass change.
#include "controls/MainWindowControls.h"
#include "monitor/MonitorCycle.h"
#include "monitor/PushHold.h"
#include "monitor/ItemRepeats.h"
#include "monitor/MonitorLoop.h"

#include "controls/ForwardingControlState.h"
#include "controls/HeadlessControlState.h"
#include "settings/Settings.h"
#include "links/DirectLinkResolver.h"
#include "links/HiddenBrowser.h"
#include "monitor/MonitorEntry.h"
#include "search/HandoverSlot.h"
#include "search/ResultTable.h"
#include "client/ServiceClient.h"
#include "support/PushServices.h"
#include "support/TestEnvironment.h"
#include "support/ServiceFake.h"
#include "support/QuietUiDispatcher.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

namespace tessaro::monitor::monitor_cycle_test {
namespace {

using test::FeedEntry;
using test::ReceivedPush;

class RecordingUi final : public test::QuietUiDispatcher {
public:
    void addDealCard(controls::DealCardSlot& slot, std::uint64_t generation) override
    {
        if (const controls::DealCard* card = slot.cardFor(generation)) {
            std::lock_guard lock(mutex);
            cards.push_back(*card);
        }
        slot.acknowledge();
    }
    void openAlertPopup(const std::string& title, const std::string& message) override
    {
        std::lock_guard lock(mutex);
        popups.emplace_back(title, message);
    }

    std::mutex mutex;
    std::vector<controls::DealCard> cards;
    std::vector<std::pair<std::string, std::string>> popups;
};

// A control state that runs a hook whenever the pass looks at the monitor
// list, which it does once per deal.
class WatchedControls final : public controls::ForwardingControlState {
public:
    using ForwardingControlState::ForwardingControlState;
    std::optional<std::uint64_t> rowsVersion(std::string_view name) const override
    {
        if (onRead)
            onRead();
        return ForwardingControlState::rowsVersion(name);
    }
    std::function<void()> onRead;
};

const std::string AllSites = "什么值得买 白菜哦 没得比 慢慢买 值值值 聚超值";
const std::string AllShops = "淘宝 京东 拼多多 天猫超市 其它";

controls::ReportRow ruleRow(const std::string& words, const std::string& target, bool ticked = true,
                            const std::string& exclude = "")
{
    MonitorEntry entry{"1", words, exclude, "", "", AllSites, AllShops, target, ticked};
    return entry.toRow();
}

FeedEntry feedDeal(const std::string& n, const std::string& encodedTitle, const std::string& shop = "京东")
{
    FeedEntry deal;
    deal.biaoti = encodedTitle;
    deal.yuanlianjie = "https://deal.test/p/" + n;
    deal.jiage = "99";
    deal.dspt = shop;
    deal.xspt = "白菜哦";
    deal.zhidalianjie = "https://go.test/" + n;
    deal.neirong = "%E5%A5%BD%E4%BB%B7"; // 好价
    deal.gxshijian = "2024-05-12+10:30:00";
    return deal;
}

// 苹果 15, 苹果 耳机, 华为 手机: percent-encoded as the feed sends titles.
const std::string ApplePhone = "%E8%8B%B9%E6%9E%9C+15";
const std::string AppleEarbuds = "%E8%8B%B9%E6%9E%9C+%E8%80%B3%E6%9C%BA";
const std::string HuaweiPhone = "%E5%8D%8E%E4%B8%BA+%E6%89%8B%E6%9C%BA";

class MonitorCycleTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(service.server().running());
        ASSERT_TRUE(pushes.running());
    }

    MonitorCycle& cycle()
    {
        if (!cycle_) {
            cycle_ = std::make_unique<MonitorCycle>(MonitorCycle::Dependencies{
                .controls = watched,
                .ui = ui,
                .settings = settings,
                .table = table,
                .handover = handover,
                .service = client,
                .resolver = resolver,
                .clock = {},
                .startTime = std::nullopt,
            });
        }
        return *cycle_;
    }

    void addRule(const controls::ReportRow& row) { controls.appendRow(controls::MonitorReportList, row); }

    test::ServiceFake service;
    test::PushServices pushes;
    settings::Settings settings =
        settings::Settings::parse("[Settings]\nServiceHost=" + service.baseUrl() + "\nBackupHost=http://127.0.0.1:1\n"
                                  + pushes.settingsLines());
    controls::HeadlessControlState controls;
    WatchedControls watched{controls};
    RecordingUi ui;
    search::ResultTable table;
    search::HandoverSlot handover{table, ui};
    client::ServiceClient client{settings};
    links::DirectLinkResolver resolver{settings};
    std::unique_ptr<MonitorCycle> cycle_;
};

TEST_F(MonitorCycleTest, FirstPassShowsEachMatchOnceAndAlertsEveryRule)
{
    service.setFeed({feedDeal("1", ApplePhone, "京东"), feedDeal("2", HuaweiPhone),
                     feedDeal("3", AppleEarbuds, "天猫")});
    service.setConversion("https://go.test/1", "<url>https://c.test/1</url><tkl>￥K1￥</tkl>");
    addRule(ruleRow("苹果", "电脑端提醒"));
    addRule(ruleRow("苹果 15", "息知|XZKEY.send"));
    addRule(ruleRow("苹果", "即时达|JSDKEY", true, "耳机"));
    addRule(ruleRow("15", "WxPusher|UID_abc"));
    addRule(ruleRow("苹果", "Bark|nothing"));
    addRule(ruleRow("", "电脑端提醒", false));

    const MonitorCycle::PassReport report = cycle().runMonitorPass({});
    EXPECT_EQ(report, (MonitorCycle::PassReport{.feedRead = true,
                                                .dealsTaken = 3,
                                                .rowsAdded = 2,
                                                .alertsSent = 3,
                                                .desktopTally = 2}));

    // One row per matching deal, at the end, with the feed's time text.
    ASSERT_EQ(table.rowCount(), 2);
    const auto row = *table.row(0);
    EXPECT_EQ(row[0], "1");
    EXPECT_EQ(row[1], "苹果 15");
    EXPECT_EQ(row[2], "好价");
    EXPECT_EQ(row[4], "2024-05-12 10:30:00");
    EXPECT_EQ(row[5], "京东");
    EXPECT_EQ(row[6], "https://deal.test/p/1");
    EXPECT_EQ(row[7], "https://go.test/1");
    EXPECT_EQ(table.cell(1, 0), "2");
    EXPECT_EQ(table.cell(1, 5), "淘宝");
    ASSERT_EQ(ui.cards.size(), 2u);
    EXPECT_EQ(ui.cards[1].rowIndex, 1);
    EXPECT_EQ(ui.cards[1].updateTime, "2024-05-12 10:30:00");

    const std::string body1 = "苹果 15\r\n好价\r\n99\r\n商品链接：\r\nhttps://c.test/1\r\n口令：￥K1￥";
    const std::vector<ReceivedPush> expected = {
        {"息知", "XZKEY.send", "苹果 15 有新的优惠信息", body1, ""},
        {"即时达", "JSDKEY", "苹果 有新的优惠信息", body1, ""},
        {"WxPusher", "UID_abc", "15 有新的优惠信息", body1, "\r\nhttps://c.test/1\r\n口令：￥K1￥"},
    };
    EXPECT_EQ(pushes.received(), expected);
    // Each alert converted its link itself: the resolved link (no rule and no
    // browser here, so the link itself), the source link and the code of 京东.
    const auto conversions = service.conversions();
    ASSERT_EQ(conversions.size(), 3u);
    EXPECT_EQ(conversions[0].at("url"), "https://go.test/1");
    EXPECT_EQ(conversions[0].at("url2"), "https://go.test/1");
    EXPECT_EQ(conversions[0].at("pt"), "2");

    ASSERT_EQ(ui.popups.size(), 1u);
    EXPECT_EQ(ui.popups[0], (std::pair<std::string, std::string>{"找到2条相关记录", "苹果 耳机"}));
    EXPECT_EQ(cycle().popupTitleText(), "找到2条相关记录");
    EXPECT_EQ(cycle().lastDesktopTitle(), "苹果 耳机");
    EXPECT_EQ(cycle().lastSeenLink(), "https://deal.test/p/1");

    // An unchanged feed: deal 0 is the last seen one, nothing is taken.
    const MonitorCycle::PassReport second = cycle().runMonitorPass({});
    EXPECT_EQ(second, (MonitorCycle::PassReport{.feedRead = true}));
    EXPECT_EQ(pushes.received().size(), 3u);
    EXPECT_EQ(ui.popups.size(), 1u);
    EXPECT_EQ(table.rowCount(), 2);
}

// A price range reads the price as the search filter does: after a
// currency sign or a word, not as 0.
TEST_F(MonitorCycleTest, APriceRangeReadsThePriceAfterACurrencySignOrAWord)
{
    std::vector<FeedEntry> deals;
    for (const char* price : {"¥49.9", "券后¥89.9", "¥129", "¥ 5"}) {
        deals.push_back(feedDeal(std::to_string(deals.size() + 1), ApplePhone));
        deals.back().jiage = price;
    }
    service.setFeed(deals);
    addRule(MonitorEntry{"1", "苹果", "", "10", "100", AllSites, AllShops, "即时达|K", true}.toRow());

    const MonitorCycle::PassReport report = cycle().runMonitorPass({});
    EXPECT_EQ(report.rowsAdded, 2);
    EXPECT_EQ(report.alertsSent, 2);
    ASSERT_EQ(table.rowCount(), 2);
    EXPECT_EQ(table.cell(0, 3), "¥49.9");
    EXPECT_EQ(table.cell(1, 3), "券后¥89.9");
}

// One item (one JD item behind three deal sites' posts) alerts a rule once,
// naming the other sites' prices; a later post alerts again only when it is
// cheaper by RepeatDrop, and a restart forgets none of it.
TEST_F(MonitorCycleTest, AnItemPostedOnThreeSitesAlertsOnceUntilItIsCheaperByTheDrop)
{
    const auto post = [](const std::string& n, const std::string& site, const std::string& price) {
        FeedEntry deal = feedDeal(n, ApplePhone);
        deal.xspt = site;
        deal.jiage = price;
        // Each site's link to the one item.
        deal.zhidalianjie = n == "9" ? "https://go.test/other" : "https://item.jd.com/100012.html?from=" + n;
        return deal;
    };
    const std::filesystem::path file = test::makeTempDir("alerted-items") / AlertedItemsFile;
    std::int64_t now = 1'700'000'000'000;
    const auto clock = [&now] { return now; };
    auto alerted = std::make_unique<AlertedItems>(RepeatLimits{}, file, clock);
    const auto cycleOf = [&](AlertedItems& items) {
        return std::make_unique<MonitorCycle>(MonitorCycle::Dependencies{
            .controls = controls,
            .ui = ui,
            .settings = settings,
            .table = table,
            .handover = handover,
            .service = client,
            .resolver = resolver,
            .clock = {},
            .startTime = std::nullopt,
            .alertedItems = &items,
        });
    };
    auto pass = cycleOf(*alerted);
    addRule(ruleRow("苹果", "即时达|K"));
    addRule(ruleRow("苹果", "电脑端提醒"));

    // Within a pass the item is alerted at its cheapest post, the oldest
    // here; another item is alerted on its own.
    std::vector<FeedEntry> feed = {post("3", "值值值", "92元"), post("9", "白菜哦", "¥50"),
                                   post("2", "白菜哦", "¥89.9"), post("1", "什么值得买", "¥88")};
    service.setFeed(feed);
    MonitorCycle::PassReport report = pass->runMonitorPass({});
    EXPECT_EQ(report.alertsSent, 2);
    EXPECT_EQ(report.desktopTally, 2);
    EXPECT_EQ(report.rowsAdded, 2);
    ASSERT_EQ(pushes.received().size(), 2u);
    EXPECT_EQ(pushes.received()[0].text.find("同款"), std::string::npos);
    const std::string body = pushes.received()[1].text;
    EXPECT_TRUE(body.starts_with("苹果 15\r\n好价\r\n¥88\r\n同款：白菜哦 ¥89.9，值值值 ¥92\r\n")) << body;
    ASSERT_EQ(ui.cards.size(), 2u);
    EXPECT_EQ(ui.cards[0].description, "好价");
    EXPECT_EQ(ui.cards[1].description, "同款：白菜哦 ¥89.9，值值值 ¥92\n好价");
    EXPECT_EQ(ui.cards[1].priceText, "¥88");

    // A later pass: 2 % cheaper than the alert does not alert, 6 % cheaper does.
    now += 3'600'000;
    feed.insert(feed.begin(), post("4", "没得比", "¥86.2"));
    service.setFeed(feed);
    report = pass->runMonitorPass({});
    EXPECT_EQ(report.dealsTaken, 1);
    EXPECT_EQ(report.alertsSent, 0);
    EXPECT_EQ(report.desktopTally, 0);
    EXPECT_EQ(report.rowsAdded, 0);

    // A restart: a new cycle reads what was alerted from the file.
    pass.reset();
    alerted = std::make_unique<AlertedItems>(RepeatLimits{}, file, clock);
    pass = cycleOf(*alerted);
    feed.insert(feed.begin(), post("5", "聚超值", "¥82.7"));
    service.setFeed(feed);
    report = pass->runMonitorPass({});
    EXPECT_EQ(report.alertsSent, 1);
    EXPECT_EQ(report.desktopTally, 1);
    ASSERT_EQ(pushes.received().size(), 3u);
    EXPECT_NE(pushes.received()[2].text.find("¥82.7\r\n同款：没得比 ¥86.2，什么值得买 ¥88，白菜哦 ¥89.9，值值值 ¥92"),
              std::string::npos)
        << pushes.received()[2].text;

    // 2 % below the price alerted last does not alert, after a restart either.
    pass.reset();
    alerted = std::make_unique<AlertedItems>(RepeatLimits{}, file, clock);
    pass = cycleOf(*alerted);
    feed.insert(feed.begin(), post("6", "白菜哦", "¥81.1"));
    service.setFeed(feed);
    EXPECT_EQ(pass->runMonitorPass({}).alertsSent, 0);

    // Past the window any post of the item alerts once more.
    now += 72 * 3'600'000LL;
    feed.insert(feed.begin(), post("7", "值值值", "¥85"));
    service.setFeed(feed);
    EXPECT_EQ(pass->runMonitorPass({}).alertsSent, 1);
    EXPECT_EQ(pushes.received().size(), 4u);
}

// A post without a price gives way to one of the same item with a price, so
// that the alert, and any later comparison, has a price.
TEST_F(MonitorCycleTest, AnItemsPostWithoutAPriceWaitsForOneWithAPrice)
{
    FeedEntry unpriced = feedDeal("1", ApplePhone);
    unpriced.jiage = "好价";
    unpriced.zhidalianjie = "https://item.jd.com/7.html?a";
    FeedEntry priced = feedDeal("2", ApplePhone);
    priced.xspt = "值值值";
    priced.jiage = "¥50";
    priced.zhidalianjie = "https://item.jd.com/7.html?b";
    service.setFeed({unpriced, priced});
    addRule(ruleRow("苹果", "即时达|K"));
    EXPECT_EQ(cycle().runMonitorPass({}).alertsSent, 1);
    ASSERT_EQ(pushes.received().size(), 1u);
    EXPECT_NE(pushes.received()[0].text.find("¥50\r\n同款：白菜哦\r\n"), std::string::npos)
        << pushes.received()[0].text;
}

TEST_F(MonitorCycleTest, NewDealsUpToTheLastSeenOneAndAFailedFeedForgetsNothing)
{
    addRule(ruleRow("苹果", "即时达|K"));
    service.setFeed({feedDeal("1", ApplePhone)});
    cycle().runMonitorPass({});
    ASSERT_EQ(pushes.received().size(), 1u);

    // A feed that fails or holds no feed changes nothing.
    service.setFeedReply(500, "");
    EXPECT_FALSE(cycle().runMonitorPass({}).feedRead);
    service.setFeedReply(200, "<html>maintenance</html>");
    EXPECT_FALSE(cycle().runMonitorPass({}).feedRead);
    EXPECT_EQ(cycle().lastSeenLink(), "https://deal.test/p/1");

    // A new deal on top: only it is taken.
    service.setFeed({feedDeal("2", AppleEarbuds), feedDeal("1", ApplePhone)});
    EXPECT_EQ(cycle().runMonitorPass({}).dealsTaken, 1);
    ASSERT_EQ(pushes.received().size(), 2u);
    EXPECT_EQ(pushes.received()[1].text.substr(0, 13), "苹果 耳机");
    EXPECT_EQ(cycle().lastSeenLink(), "https://deal.test/p/2");
}

// What the window passes over in silence is told to whoever asked: a feed
// not fetched or not read, and a push not answered, by its channel alone.
TEST_F(MonitorCycleTest, AFeedOrPushThatFailedIsToldWithoutTheKey)
{
    std::vector<std::string> notices;
    const auto cycleWith = [&](const settings::Settings& with, client::ServiceClient& client) {
        return std::make_unique<MonitorCycle>(MonitorCycle::Dependencies{
            .controls = controls,
            .ui = ui,
            .settings = with,
            .table = table,
            .handover = handover,
            .service = client,
            .resolver = resolver,
            .clock = {},
            .startTime = std::nullopt,
            .notice = [&notices](const std::string& notice) { notices.push_back(notice); },
        });
    };
    const std::string deadPushes = "XizhiBaseAddress=http://127.0.0.1:1\nJishidaBaseAddress=http://127.0.0.1:1\n"
                                   "WxPusherBaseAddress=http://127.0.0.1:1\nWxPusherAppToken=AT_SECRET\n";
    const settings::Settings unanswered =
        settings::Settings::parse("[Settings]\nServiceHost=" + service.baseUrl() + "\n" + deadPushes);
    client::ServiceClient unansweredClient(unanswered);
    const auto pass = cycleWith(unanswered, unansweredClient);

    for (const auto& [status, body, notice] : std::vector<std::tuple<int, std::string, std::string>>{
             {500, "", "the deal feed could not be read (HTTP status 500): the reply holds no <json> part"},
             {200, "<html>maintenance</html>", "the deal feed could not be read: the reply holds no <json> part"},
             {200, "<json>[1]</json>", "the deal feed could not be read: its <json> part is no JSON object"}}) {
        notices.clear();
        service.setFeedReply(status, body);
        EXPECT_FALSE(pass->runMonitorPass({}).feedRead);
        EXPECT_EQ(notices, std::vector<std::string>{notice});
    }

    notices.clear();
    addRule(ruleRow("苹果", "息知|XZ_SECRET.send"));
    addRule(ruleRow("苹果", "即时达|JSD_SECRET"));
    addRule(ruleRow("苹果", "WxPusher|UID_SECRET"));
    service.setFeed({feedDeal("1", ApplePhone)});
    EXPECT_EQ(pass->runMonitorPass({}).alertsSent, 3);
    EXPECT_EQ(notices, (std::vector<std::string>{"a push through 息知 failed: the push service did not answer",
                                                 "a push through 即时达 failed: the push service did not answer",
                                                 "a push through WxPusher failed: the push service did not answer"}));
    for (const std::string& notice : notices)
        EXPECT_EQ(notice.find("SECRET"), std::string::npos) << notice;

    // No service answers at all: discovery falls back to the backup host's
    // fixed feed address, which does not answer either.
    notices.clear();
    const settings::Settings nowhere =
        settings::Settings::parse("[Settings]\nServiceHost=http://127.0.0.1:1\nBackupHost=http://127.0.0.1:1\n");
    client::ServiceClient nowhereClient(nowhere);
    EXPECT_FALSE(cycleWith(nowhere, nowhereClient)->runMonitorPass({}).feedRead);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_TRUE(notices[0].starts_with("the deal feed could not be fetched: ")) << notices[0];
}

TEST_F(MonitorCycleTest, ADealAlreadyShownGetsNoSecondRowButItsAlerts)
{
    FeedEntry shown = feedDeal("1", ApplePhone);
    FeedEntry unlinked = feedDeal("2", AppleEarbuds);
    unlinked.zhidalianjie.clear();
    FeedEntry unlinkedToo = feedDeal("3", ApplePhone);
    unlinkedToo.zhidalianjie.clear();
    search::ResultRow existing{};
    existing[search::ResultColumn::DirectLink] = "https://go.test/1";
    table.appendRow(existing, table.currentGeneration());
    service.setFeed({shown, unlinked, unlinkedToo});
    addRule(ruleRow("苹果", "即时达|K"));

    const auto report = cycle().runMonitorPass({});
    // Deals without a direct link are never taken for one another.
    EXPECT_EQ(report.rowsAdded, 2);
    EXPECT_EQ(table.rowCount(), 3);
    EXPECT_EQ(pushes.received().size(), 3u);
}

TEST_F(MonitorCycleTest, RowsRefusedAfterASearchClearedTheTableStillAlert)
{
    service.setFeed({feedDeal("1", ApplePhone), feedDeal("2", AppleEarbuds)});
    addRule(ruleRow("苹果", "即时达|K"));
    addRule(ruleRow("苹果", "电脑端提醒"));
    // A search starts while the pass reads its rules.
    watched.onRead = [this] { table.clear(); };

    const auto report = cycle().runMonitorPass({});
    EXPECT_EQ(report.rowsAdded, 0);
    EXPECT_EQ(table.rowCount(), 0);
    EXPECT_TRUE(ui.cards.empty());
    EXPECT_EQ(pushes.received().size(), 2u);
    EXPECT_EQ(ui.popups.size(), 1u);
}

TEST_F(MonitorCycleTest, RulesAreReadAfreshForEveryDeal)
{
    service.setFeed({feedDeal("1", ApplePhone), feedDeal("2", AppleEarbuds)});
    addRule(ruleRow("苹果", "即时达|K"));
    // Unticked while the first deal is being handled.
    int reads = 0;
    watched.onRead = [&] {
        if (++reads == 2)
            controls.replaceRow(controls::MonitorReportList, 0, ruleRow("苹果", "即时达|K", false));
    };
    cycle().runMonitorPass({});
    EXPECT_EQ(pushes.received().size(), 1u);
}

TEST_F(MonitorCycleTest, DiscoveryFallsBackToTheBackupHost)
{
    // No deal data address in the discovery reply: the backup host's feed.
    test::LoopbackServer main;
    main.reply("/corvella/xip.php", 200, "<zlj>x</zlj>", "text/plain");
    const settings::Settings backup = settings::Settings::parse("[Settings]\nServiceHost=" + main.baseUrl()
                                                                + "\nBackupHost=" + service.baseUrl() + "\n");
    client::ServiceClient backupClient(backup);
    service.setFeed({feedDeal("1", ApplePhone)});
    MonitorCycle pass({controls, ui, backup, table, handover, backupClient, resolver, {}, std::nullopt});
    EXPECT_EQ(pass.runMonitorPass({}).dealsTaken, 1);
    EXPECT_EQ(backupClient.dealDataAddress(), service.url("/hqxsj"));
    EXPECT_EQ(service.feedRequests(), 1u);
}

// A clock whose waits return at once (or when stopped) and are recorded.
struct FakeClock {
    std::mutex mutex;
    std::condition_variable_any changed;
    std::int64_t now = 0;
    std::vector<std::int64_t> waits;
    bool blockWaits = false;

    MonitorClock clock()
    {
        return MonitorClock{
            .now =
                [this] {
                    std::lock_guard lock(mutex);
                    return now;
                },
            .wait =
                [this](std::chrono::milliseconds duration, std::stop_token stop) {
                    std::unique_lock lock(mutex);
                    waits.push_back(duration.count());
                    changed.notify_all();
                    if (!blockWaits) {
                        now += duration.count();
                        return true;
                    }
                    changed.wait(lock, stop, [] { return false; });
                    return false;
                },
        };
    }
};

TEST_F(MonitorCycleTest, StartUpGraceIsTheWhole5000Milliseconds)
{
    FakeClock fake;
    fake.now = 12000;
    service.setFeed({});
    MonitorCycle early({controls, ui, settings, table, handover, client, resolver, fake.clock(), 9000});
    early.runMonitorPass({});
    MonitorCycle late({controls, ui, settings, table, handover, client, resolver, fake.clock(), 1000});
    late.runMonitorPass({});
    EXPECT_EQ(fake.waits, (std::vector<std::int64_t>{5000}));
    EXPECT_EQ(service.feedRequests(), 2u);
}

// A hidden browser that counts the links it is asked to follow.
class CountingBrowser final : public links::HiddenBrowser {
public:
    std::string resolve(const std::string& link, std::stop_token) override
    {
        asked.push_back(link);
        return "https://shop.test/item";
    }
    std::vector<std::string> asked;
};

// Three rules alert on one deal: its link is followed once in the pass, and
// each alert still converts it.
TEST_F(MonitorCycleTest, APassFollowsALinkOnceHoweverManyRulesMatch)
{
    service.setFeed({feedDeal("1", ApplePhone)});
    addRule(ruleRow("苹果", "息知|XZKEY.send"));
    addRule(ruleRow("苹果", "即时达|JSDKEY"));
    addRule(ruleRow("15", "WxPusher|UID_abc"));
    CountingBrowser browser;
    links::DirectLinkResolver following{settings, &browser};
    MonitorCycle pass({controls, ui, settings, table, handover, client, following, {}, std::nullopt});

    EXPECT_EQ(pass.runMonitorPass({}).alertsSent, 3);
    EXPECT_EQ(browser.asked, (std::vector<std::string>{"https://go.test/1"}));
    const auto conversions = service.conversions();
    ASSERT_EQ(conversions.size(), 3u);
    for (const auto& conversion : conversions)
        EXPECT_EQ(conversion.at("url"), "https://shop.test/item");
}

// A hidden browser that waits until its resolution is stopped.
class StallingBrowser final : public links::HiddenBrowser {
public:
    std::string resolve(const std::string&, std::stop_token stop) override
    {
        std::unique_lock lock(mutex);
        ++asked;
        changed.notify_all();
        changed.wait(lock, stop, [] { return false; });
        return {};
    }
    std::mutex mutex;
    std::condition_variable_any changed;
    int asked = 0;
};

// Unticking the box (the loop's wake) ends a link resolution under way; the
// pass goes on and still alerts, without waiting on the browser again.
TEST_F(MonitorCycleTest, UntickingEndsALinkResolutionButNotThePass)
{
    service.setFeed({feedDeal("2", ApplePhone), feedDeal("1", ApplePhone)});
    addRule(ruleRow("苹果", "即时达|JSDKEY"));
    StallingBrowser browser;
    links::DirectLinkResolver following{settings, &browser};
    MonitorCycle pass({controls, ui, settings, table, handover, client, following, {}, std::nullopt});
    std::stop_source wake;
    std::jthread untick([&] {
        std::unique_lock lock(browser.mutex);
        if (browser.changed.wait_for(lock, std::chrono::seconds(20), [&] { return browser.asked > 0; }))
            wake.request_stop();
    });
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(pass.runMonitorPass({}, wake.get_token()).alertsSent, 2);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    EXPECT_TRUE(wake.stop_requested());
    EXPECT_EQ(pushes.received().size(), 2u);
}

// A feed longer than a result page: the pass reads its newest 500 deals.
TEST_F(MonitorCycleTest, APassTakesAtMostFiveHundredDeals)
{
    std::vector<FeedEntry> feed;
    for (int i = 0; i < 600; ++i)
        feed.push_back(feedDeal(std::to_string(i), HuaweiPhone));
    service.setFeed(feed);
    addRule(ruleRow("苹果", "电脑端提醒"));
    EXPECT_EQ(cycle().runMonitorPass({}).dealsTaken, 500);
}

TEST(IntervalWait, MinutesLessThePassTimeButNeverUnderThreeSeconds)
{
    EXPECT_EQ(intervalWaitMs("1", 20000), 40000);
    EXPECT_EQ(intervalWaitMs("2", 0), 120000);
    EXPECT_EQ(intervalWaitMs("1", 58000), 3000);
    EXPECT_EQ(intervalWaitMs("1", 70000), 3000);
    EXPECT_EQ(intervalWaitMs("0", 10), 3000);
    EXPECT_EQ(intervalWaitMs("", 10), 3000);
    EXPECT_EQ(intervalWaitMs("0.5", 0), 3000);
    EXPECT_EQ(intervalWaitMs("abc", 10), 3000);
    EXPECT_EQ(intervalWaitMs("3分", 0), 180000);
}

TEST_F(MonitorCycleTest, LoopRunsWhileTickedAndUntickingEndsTheWaitAtOnce)
{
    FakeClock fake;
    fake.blockWaits = true;
    service.setFeed({feedDeal("1", ApplePhone)});
    addRule(ruleRow("苹果", "即时达|K"));
    controls.setText(controls::IntervalBox, "1");
    controls.setChecked(controls::StartMonitoringBox, true);
    MonitorCycle pass({controls, ui, settings, table, handover, client, resolver, fake.clock(), std::nullopt});
    MonitorLoop loop(controls, pass, fake.clock());
    // Each pass takes 20 s by the fake clock.
    loop.setPassObserver([&] {
        std::lock_guard lock(fake.mutex);
        fake.now += 20000;
    });

    loop.start();
    loop.start(); // one loop at a time
    {
        std::unique_lock lock(fake.mutex);
        ASSERT_TRUE(fake.changed.wait_for(lock, std::chrono::seconds(20), [&] { return !fake.waits.empty(); }));
        EXPECT_EQ(fake.waits, (std::vector<std::int64_t>{40000}));
    }
    EXPECT_TRUE(loop.isRunning());
    controls.setChecked(controls::StartMonitoringBox, false);
    loop.wake();
    for (int i = 0; i < 2000 && loop.isRunning(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_FALSE(loop.isRunning());
    EXPECT_EQ(service.feedRequests(), 1u);
    EXPECT_EQ(pushes.received().size(), 1u);

    // Ticked again: a new loop, whose first pass finds nothing new.
    controls.setChecked(controls::StartMonitoringBox, true);
    loop.start();
    for (int i = 0; i < 2000 && service.feedRequests() < 2; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(service.feedRequests(), 2u);
    loop.stopAndJoin();
    EXPECT_FALSE(loop.isRunning());
    EXPECT_EQ(pushes.received().size(), 1u);
}

TEST_F(MonitorCycleTest, QuietHoursHoldPushesButNotPopupsAndAPassAfterThemSendsOneDigest)
{
    std::int64_t wallClock = 0;
    // 23:30 and 07:30 in the tests' time zone (UTC+8).
    const std::int64_t night = 1797262200;
    const std::int64_t morning = night + 8 * 60 * 60;
    PushHold hold({QuietHours::parse("23:00-07:00"), 20}, test::makeTempDir("quiet-pass") / HeldPushesFile,
                  [&wallClock] { return wallClock; });
    MonitorCycle quietCycle(MonitorCycle::Dependencies{
        .controls = watched,
        .ui = ui,
        .settings = settings,
        .table = table,
        .handover = handover,
        .service = client,
        .resolver = resolver,
        .clock = {},
        .startTime = std::nullopt,
        .pushHold = &hold,
    });
    service.setFeed({feedDeal("1", ApplePhone), feedDeal("2", AppleEarbuds)});
    addRule(ruleRow("苹果", "电脑端提醒"));
    addRule(ruleRow("苹果", "息知|XZKEY.send"));

    wallClock = night;
    const MonitorCycle::PassReport report = quietCycle.runMonitorPass({});
    EXPECT_EQ(report.alertsSent, 0);
    EXPECT_EQ(report.desktopTally, 2);
    EXPECT_EQ(ui.popups.size(), 1u);
    EXPECT_TRUE(pushes.received().empty());
    EXPECT_EQ(hold.heldPushes().size(), 2u);

    wallClock = morning;
    quietCycle.runMonitorPass({});
    quietCycle.runMonitorPass({});
    const std::vector<ReceivedPush> received = pushes.received();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].title, "优惠信息汇总（2 条）");
    EXPECT_EQ(received[0].text.substr(0, received[0].text.find("\r\n")), "苹果 耳机");
}

} // namespace
} // namespace tessaro::monitor::monitor_cycle_test
