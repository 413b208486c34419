// The rule editor's commands on the monitor list, against loopback copies of
// the three push services that record every binding test they receive.
#include "controls/MainWindowControls.h"
#include "monitor/BentPushTargets.h"
#include "monitor/MonitorList.h"
#include "monitor/PushTargetResolver.h"

#include "controls/HeadlessControlState.h"
#include "controls/HeadlessUiDispatcher.h"

#include "support/LoopbackServer.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace tessaro::monitor::monitor_list_test {
namespace {

using test::LoopbackServer;
using Box = controls::HeadlessUiDispatcher::MessageBoxRecord;

// Drives the monitor list's editor commands (add, load, delete, the words hint) through headless
// controls and a recording message-box dispatcher, with three loopback push services standing in
// for 息知, 即时达 and WxPusher. BindingServices records each binding test a service receives and
// answers with a reply the test chooses. MonitorListTest ticks every site and shop box before each
// test and wires press() to addMonitorEntry. The parameterised AddMonitorEntry cases set the list,
// the typed key and the replies, then compare the rows, message boxes, requests and QR visibility
// after one press. The standalone tests cover site and shop order, input refusals, key shapes,
// target reuse, price handling, row loading and deletion, the button state during a request, the
// resolver's 息知 marker and the row format.
const std::vector<std::string> AllSiteBoxes{controls::ShenmezhidemaiBox, controls::BaicaioBox,
                                            controls::MeidebiBox,        controls::ManmanbuyBox,
                                            controls::ZhizhizhiBox,      controls::JuchaozhiBox};
// Kept in the same order as AllSiteBoxes, so tickOnly and SetUp can walk the site and shop boxes
// as one list.
const std::vector<std::string> AllShopBoxes{controls::TaobaoBox, controls::JdBox, controls::PinduoduoBox,
                                            controls::TmallSupermarketBox, controls::OtherPlatformBox};
// These are the sites and shops cells a rule is expected to carry when every box is ticked, as
// SetUp leaves them. Names are space-separated in box order.
const std::string AllSites = "什么值得买 白菜哦 没得比 慢慢买 值值值 聚超值";
const std::string AllShops = "淘宝 京东 拼多多 天猫超市 其它";

// Canned service replies. For each service there is an accepting reply and a refusing reply, and
// the cases pick one per service through setReplies.
const std::string XizhiYes = "{\"code\":200,\"msg\":\"推送成功\"}";
const std::string XizhiNo = "{\"code\":404,\"msg\":\"key错误\"}";
const std::string JishidaYes = "{\"success\":true}";
const std::string JishidaNo = "{\"success\":false}";
// WxAccepted has a single created-task status. WxNotSubscribed adds a second status, which the
// cases expect to show the subscribe message and the QR picture. WxUnknown's code 1001 is expected
// to give the "UID填写错误" box.
const std::string WxAccepted = "{\"code\":1000,\"data\":[{\"status\":\"创建发送任务成功\"}]}";
const std::string WxUnknown = "{\"code\":1001,\"msg\":\"uid不存在\"}";
const std::string WxNotSubscribed =
    "{\"code\":1000,\"data\":[{\"status\":\"创建发送任务成功\"},{\"status\":\"用户未订阅应用\"}]}";

// Builds a stored row with fixed exclude words "旧", a single site and a single shop. These values
// differ from what the editor holds in AddMonitorEntry, so an updated row can be told apart from
// an untouched one.
MonitorEntry rule(std::string number, std::string words, std::string pushTarget, std::string minPrice = "",
                  std::string maxPrice = "", bool active = true)
{
    MonitorEntry entry;
    entry.number = std::move(number);
    entry.words = std::move(words);
    entry.excludeWords = "旧";
    entry.minPrice = std::move(minPrice);
    entry.maxPrice = std::move(maxPrice);
    entry.sites = "什么值得买";
    entry.shops = "淘宝";
    entry.pushTarget = std::move(pushTarget);
    entry.active = active;
    return entry;
}

// The three push services as the binding test of the add button meets them
// (test::PushServices serves the monitoring pass). Each records what a
// binding test sent, decoded (key or uid, then title and text), and answers
// with the reply the test set.
class BindingServices {
public:
    // Registers one handler per service. Each handler logs the decoded request, then answers with
    // the current reply. Both steps take mutex_, because they run on the server thread while the
    // test thread may call setReplies or read the logs.
    BindingServices()
    {
        // The route matches any path, so the key appears as request.path. For example
        // "{xizhi}/XZabc.send" is logged as "/XZabc.send|成功绑定推送|推送成功".
        xizhi.route("/.*", [this](const httplib::Request& request, httplib::Response& response) {
            record(xizhiSent_,
                   request.path + "|" + request.get_param_value("title") + "|" + request.get_param_value("content"));
            response.set_content(reply(xizhiReply_), "application/json");
        });
        // Logs key|head|body. The hook runs before the response is set, so it observes the editor
        // while the client is still waiting for the reply.
        jishida.route("/send", [this](const httplib::Request& request, httplib::Response& response) {
            record(jishidaSent_, request.get_param_value("key") + "|" + request.get_param_value("head") + "|"
                                     + request.get_param_value("body"));
            if (onJishida_)
                onJishida_();
            response.set_content(reply(jishidaReply_), "application/json");
        });
        // The body is only there for a route handler, not before routing.
        wxPusher.route("/api/send/message", [this](const httplib::Request& request, httplib::Response& response) {
            // With no callback and exceptions turned off, parse returns a discarded value instead
            // of throwing. A body that is not JSON is then logged as "(no JSON)" rather than
            // ending the handler.
            const nlohmann::json message = nlohmann::json::parse(request.body, nullptr, false);
            record(wxPusherSent_,
                   message.is_discarded()
                       ? std::string("(no JSON)")
                       : message["uids"][0].get<std::string>() + "|" + message["summary"].get<std::string>() + "|"
                             + message["content"].get<std::string>() + "|" + message["url"].get<std::string>());
            response.set_content(reply(wxPusherReply_), "application/json");
        });
    }

    // SetUp asserts this, so no test runs against a server that failed to start.
    bool running() const { return xizhi.running() && jishida.running() && wxPusher.running(); }

    // Points each service's base address at its loopback server and sets a fixed app token. The
    // resolver and the binding test therefore reach only these servers.
    settings::Settings settings() const
    {
        return settings::Settings::parse("[Settings]\nXizhiBaseAddress=" + xizhi.baseUrl() + "\nJishidaBaseAddress="
                                         + jishida.baseUrl() + "\nWxPusherBaseAddress=" + wxPusher.baseUrl()
                                         + "\nWxPusherAppToken=AT_test\n");
    }

    // Held under mutex_ because the handlers read the replies on the server threads.
    void setReplies(std::string xizhiReply, std::string jishidaReply, std::string wxPusherReply)
    {
        std::lock_guard lock(mutex_);
        xizhiReply_ = std::move(xizhiReply);
        jishidaReply_ = std::move(jishidaReply);
        wxPusherReply_ = std::move(wxPusherReply);
    }
    // Runs on the server's thread while a 即时达 request is in.
    void onJishida(std::function<void()> watch) { onJishida_ = std::move(watch); }

    std::vector<std::string> xizhiSent() const { return sent(xizhiSent_); }
    std::vector<std::string> jishidaSent() const { return sent(jishidaSent_); }
    std::vector<std::string> wxPusherSent() const { return sent(wxPusherSent_); }

    LoopbackServer xizhi;
    LoopbackServer jishida;
    LoopbackServer wxPusher;

private:
    // Every access to the logs and replies goes through these three helpers, which take the same
    // lock.
    void record(std::vector<std::string>& log, std::string line)
    {
        std::lock_guard lock(mutex_);
        log.push_back(std::move(line));
    }
    std::string reply(const std::string& text) const
    {
        std::lock_guard lock(mutex_);
        return text;
    }
    // Returns a copy, so the caller holds a snapshot and does not share a vector the server thread
    // may still append to.
    std::vector<std::string> sent(const std::vector<std::string>& log) const
    {
        std::lock_guard lock(mutex_);
        return log;
    }

    // Mutable so the const accessors reply and sent can lock it.
    mutable std::mutex mutex_;
    std::string xizhiReply_, jishidaReply_, wxPusherReply_;
    std::vector<std::string> xizhiSent_, jishidaSent_, wxPusherSent_;
    std::function<void()> onJishida_;
};

// The main window's controls and message boxes without a window.
class MonitorListTest : public testing::Test {
protected:
    // Ticking every site and shop box lets press pass the "at least one platform" checks unless a
    // test narrows them with tickOnly.
    void SetUp() override
    {
        ASSERT_TRUE(services.running());
        for (const std::string& box : AllSiteBoxes)
            controls.setChecked(box, true);
        for (const std::string& box : AllShopBoxes)
            controls.setChecked(box, true);
    }

    // Replaces the whole list with the given entries in their stored row form, the same form that
    // monitorEntries reads back.
    void setRules(const std::vector<MonitorEntry>& entries)
    {
        controls.clearRows(controls::MonitorReportList);
        for (const MonitorEntry& entry : entries)
            controls.appendRow(controls::MonitorReportList, entry.toRow());
    }
    // Sets every site and shop box, unticking any box not in the set, so earlier ticks do not leak
    // into later checks.
    void tickOnly(const std::set<std::string>& ticked)
    {
        for (const auto* boxes : {&AllSiteBoxes, &AllShopBoxes})
            for (const std::string& box : *boxes)
                controls.setChecked(box, ticked.contains(box));
    }
    void edit(const std::string& words, const std::string& key)
    {
        controls.setText(controls::MonitorWordsBox, words);
        controls.setText(controls::PushKeyBox, key);
    }
    // Results are read as soon as this returns, and the tests expect the binding request and the
    // list update to have finished by then.
    void press() { addMonitorEntry(controls, ui, settings); }

    BindingServices services;
    // Declared after services, so the loopback servers exist and have their addresses when this
    // initializer calls services.settings().
    settings::Settings settings = services.settings();
    controls::HeadlessControlState controls;
    std::ostringstream out;
    // Records each message box in messageBoxes(), which the tests compare against expected Box
    // lists.
    controls::HeadlessUiDispatcher ui{out, {}};
};

// One add scenario. An empty after means the list is expected to end empty, and an empty boxes or
// sent list means no box or request is expected.
struct AddCase {
    const char* name;
    std::vector<MonitorEntry> before;
    std::string words;
    std::string key; // "{xizhi}" stands for the 息知 service's address
    // 息知, 即时达 and WxPusher replies.
    std::array<std::string, 3> replies{XizhiYes, JishidaYes, WxAccepted};
    std::vector<MonitorEntry> after;
    std::vector<Box> boxes;
    // What reached 息知, 即时达 and WxPusher.
    std::vector<std::string> xizhiSent;
    std::vector<std::string> jishidaSent;
    std::vector<std::string> wxPusherSent;
    bool qrShown = false;
};

// Lets gtest print a failing case by its name.
void PrintTo(const AddCase& c, std::ostream* os)
{
    *os << c.name;
}

// The row that AddMonitorEntry's editor produces. The exclude words are "二手" and every site and
// shop is included. Prices stay empty because the price switch is never ticked there.
MonitorEntry added(std::string number, std::string words, std::string pushTarget)
{
    MonitorEntry entry = rule(std::move(number), std::move(words), std::move(pushTarget));
    entry.excludeWords = "二手";
    entry.sites = AllSites;
    entry.shops = AllShops;
    return entry;
}

// A box with a single OK button, answered OK. Its title defaults to the one used for push
// failures.
Box ok(std::string text, std::string title = "推送失败")
{
    return {std::move(text), std::move(title), controls::MessageBoxButtons::Ok, controls::MessageBoxAnswer::Ok};
}

// The generic refusal the cases expect when a key cannot be resolved or the service does not
// accept it.
const std::string Unresolved = "请检查您填写的推送内容是否符合规范！";

class AddMonitorEntry : public MonitorListTest, public testing::WithParamInterface<AddCase> {};

// Fills the editor, presses once, and checks every observable effect. Whatever the outcome, the
// add button must be enabled again afterwards.
TEST_P(AddMonitorEntry, ResolvesThePushKeyAndUpdatesOrAppends)
{
    const AddCase& c = GetParam();
    setRules(c.before);
    std::string key = c.key;
    // The 7 is the length of "{xizhi}". For example "{xizhi}/XZabc.send" becomes the 息知 server's
    // base URL followed by "/XZabc.send".
    if (const auto at = key.find("{xizhi}"); at != std::string::npos)
        key.replace(at, 7, services.xizhi.baseUrl());
    edit(c.words, key);
    controls.setText(controls::ExcludeWordsBox, "二手");
    // Typed prices are taken over only while the price filter is ticked.
    controls.setText(controls::MonitorMinPriceBox, "5");
    controls.setText(controls::MonitorMaxPriceBox, "9");
    // Shown before the press, so a case with qrShown false proves the press hid the picture.
    controls.setVisible(controls::WxPusherQrPicture, true);
    services.setReplies(c.replies[0], c.replies[1], c.replies[2]);

    press();

    EXPECT_EQ(monitorEntries(controls), c.after);
    EXPECT_EQ(ui.messageBoxes(), c.boxes);
    EXPECT_EQ(services.xizhiSent(), c.xizhiSent);
    EXPECT_EQ(services.jishidaSent(), c.jishidaSent);
    EXPECT_EQ(services.wxPusherSent(), c.wxPusherSent);
    EXPECT_EQ(controls.isVisible(controls::WxPusherQrPicture), c.qrShown);
    EXPECT_TRUE(controls.isEnabled(controls::AddMonitorButton));
}

// Suffixes of the logged lines: the head and body of a binding test. WxPusherTest ends with an
// empty url field.
const std::string JishidaTest = "|成功绑定推送|推送成功";
const std::string WxPusherTest = "|推送测试成功|推送测试|";

// Among the cases: an empty key stores the desktop target without any request. A key contained in
// a stored 即时达 key (for example "cde" in "abcdef") reuses that target without a test. A stored
// form such as "即时达|k1" is tested or reused as its bare key. A "息知|" key with no address marker is
// tested as 即时达. A 息知 address yields its last path segment.
INSTANTIATE_TEST_SUITE_P(
    PushKeys, AddMonitorEntry,
    testing::Values(
        AddCase{.name = "EmptyKeyIsTheDesktopWithoutARequest",
                .words = "显卡",
                .key = "",
                .after = {added("1", "显卡", "电脑端提醒")}},
        AddCase{.name = "JishidaKeyConfirmed",
                .words = "显卡",
                .key = "k.E-y_9",
                .after = {added("1", "显卡", "即时达|k.E-y_9")},
                .jishidaSent = {"k.E-y_9" + JishidaTest}},
        AddCase{.name = "JishidaKeyRefused",
                .words = "显卡",
                .key = "k1",
                .replies = {XizhiYes, JishidaNo, WxAccepted},
                .boxes = {ok(Unresolved)},
                .jishidaSent = {"k1" + JishidaTest}},
        AddCase{.name = "EmptyReplyFails",
                .words = "显卡",
                .key = "k1",
                .replies = {"", "", ""},
                .boxes = {ok(Unresolved)},
                .jishidaSent = {"k1" + JishidaTest}},
        AddCase{.name = "SameWordsOtherTargetAddsASecondRow",
                .before = {rule("1", "显卡", "电脑端提醒")},
                .words = "显卡",
                .key = "k2",
                .after = {rule("1", "显卡", "电脑端提醒"), added("2", "显卡", "即时达|k2")},
                .jishidaSent = {"k2" + JishidaTest}},
        AddCase{.name = "ReuseByContainmentWithoutATest",
                .before = {rule("1", "内存", "即时达|abcdef")},
                .words = "显卡",
                .key = "cde",
                .after = {rule("1", "内存", "即时达|abcdef"), added("2", "显卡", "即时达|abcdef")}},
        AddCase{.name = "StoredFormIsTestedAsTheKeyAlone",
                .words = "显卡",
                .key = "即时达|k1",
                .after = {added("1", "显卡", "即时达|k1")},
                .jishidaSent = {"k1" + JishidaTest}},
        AddCase{.name = "StoredFormIsReusedAsTheKeyAlone",
                .before = {rule("1", "内存", "即时达|k1")},
                .words = "显卡",
                .key = "即时达|k1",
                .after = {rule("1", "内存", "即时达|k1"), added("2", "显卡", "即时达|k1")}},
        AddCase{.name = "ChannelNameWithoutKeyStaysUnresolved",
                .before = {rule("1", "内存", "即时达|k1")},
                .words = "显卡",
                .key = "即时达|",
                .after = {rule("1", "内存", "即时达|k1")},
                .boxes = {ok(Unresolved)}},
        AddCase{.name = "XizhiAddressGivesItsLastSegment",
                .words = "显卡",
                .key = "{xizhi}/XZabc.send",
                .after = {added("1", "显卡", "息知|XZabc.send")},
                .xizhiSent = {"/XZabc.send|成功绑定推送|推送成功"}},
        AddCase{.name = "XizhiAddressRefused",
                .words = "显卡",
                .key = "{xizhi}/XZabc.send",
                .replies = {XizhiNo, JishidaYes, WxAccepted},
                .boxes = {ok(Unresolved)},
                .xizhiSent = {"/XZabc.send|成功绑定推送|推送成功"}},
        AddCase{.name = "XizhiAddressEndingInASlashStaysUnresolved",
                .before = {rule("1", "内存", "即时达|k1")},
                .words = "显卡",
                .key = "{xizhi}/",
                .after = {rule("1", "内存", "即时达|k1")},
                .boxes = {ok(Unresolved)}},
        AddCase{.name = "StoredXizhiWithoutMarkerIsTestedAsJishida",
                .words = "显卡",
                .key = "息知|XZabc",
                .after = {added("1", "显卡", "即时达|XZabc")},
                .jishidaSent = {"XZabc" + JishidaTest}},
        AddCase{.name = "StoredXizhiWithoutMarkerRefusedByJishida",
                .words = "显卡",
                .key = "息知|XZabc",
                .replies = {XizhiYes, JishidaNo, WxAccepted},
                .boxes = {ok(Unresolved)},
                .jishidaSent = {"XZabc" + JishidaTest}},
        AddCase{.name = "WxPusherUidAfterOtherText",
                .words = "显卡",
                .key = "我的ID：UID_abc123",
                .after = {added("1", "显卡", "WxPusher|UID_abc123")},
                .wxPusherSent = {"UID_abc123" + WxPusherTest}},
        AddCase{.name = "WxPusherUnknownUid",
                .words = "显卡",
                .key = "UID_nobody",
                .replies = {XizhiYes, JishidaYes, WxUnknown},
                .boxes = {ok("UID填写错误")},
                .wxPusherSent = {"UID_nobody" + WxPusherTest}},
        AddCase{.name = "WxPusherNotSubscribedShowsTheCode",
                .words = "显卡",
                .key = "UID_new",
                .replies = {XizhiYes, JishidaYes, WxNotSubscribed},
                .boxes = {ok("需要先扫码关注频道才能推送成功哦")},
                .wxPusherSent = {"UID_new" + WxPusherTest},
                .qrShown = true},
        AddCase{.name = "WxPusherWithoutAcceptance",
                .words = "显卡",
                .key = "UID_x",
                .replies = {XizhiYes, JishidaYes, "{\"code\":1002}"},
                .boxes = {ok(Unresolved)},
                .wxPusherSent = {"UID_x" + WxPusherTest}}),
    [](const testing::TestParamInfo<AddCase>& info) { return std::string(info.param.name); });

// Order follows the boxes, not the tick order. When only a non-first site is ticked the cell
// starts with a space, as in " 白菜哦", while "什么值得买 聚超值" has none.
TEST_F(MonitorListTest, SitesAndShopsComeFromTheSearchBarInTheirFixedOrder)
{
    tickOnly({controls::BaicaioBox, controls::JdBox});
    EXPECT_EQ(sitesFromSearchBar(controls), " 白菜哦");
    EXPECT_EQ(shopsFromSearchBar(controls), " 京东");
    tickOnly({controls::JuchaozhiBox, controls::ShenmezhidemaiBox, controls::OtherPlatformBox, controls::TaobaoBox});
    EXPECT_EQ(sitesFromSearchBar(controls), "什么值得买 聚超值");
    EXPECT_EQ(shopsFromSearchBar(controls), "淘宝 其它");

    tickOnly({controls::BaicaioBox, controls::JdBox});
    // Even with no words or key typed, the press adds one row, and that row carries the narrowed
    // sites and shops.
    press();
    ASSERT_EQ(monitorEntries(controls).size(), 1u);
    EXPECT_EQ(monitorEntries(controls)[0].sites, " 白菜哦");
    EXPECT_EQ(monitorEntries(controls)[0].shops, " 京东");
}

// The first press has no site ticked and the second no shop. Each gives one untitled box, and
// neither reaches a service.
TEST_F(MonitorListTest, NoSiteOrNoShopIsRefusedBeforeAnyRequest)
{
    edit("显卡", "k1");
    tickOnly({controls::JdBox});
    press();
    tickOnly({controls::BaicaioBox});
    press();
    EXPECT_EQ(ui.messageBoxes(),
              (std::vector<Box>{ok("请至少选择一个需要监控的平台", ""), ok("请至少选择一个需要监控的电商平台", "")}));
    EXPECT_TRUE(monitorEntries(controls).empty());
    EXPECT_TRUE(services.jishidaSent().empty());
}

// Input that the stored list could not keep whole, or prices that are not
// numbers, are refused before any push service is asked.
TEST_F(MonitorListTest, StoredFormMarkersAndBadPricesAreRefused)
{
    // Covers the separators of the stored form, non-numeric prices and reversed prices. Each case
    // is refused with one box titled "注意".
    const std::string markers = "监控关键词、过滤词和推送key中不能含有“|-|”“#主换行符#”“#子换行符#”，请重新输入";
    struct Case {
        std::string words, exclude, key, low, high;
        std::string message;
    };
    const Case cases[] = {
        {"x#主换行符#1|-|1|-|EVIL|-|", "", "k1", "", "", markers},
        {"显卡", "矿|-|卡", "k1", "", "", markers},
        {"显卡", "", "k1#子换行符#", "", "", markers},
        {"显卡", "", "k1", "abc", "", "最低价格“abc”不是数字，请重新输入"},
        {"显卡", "", "k1", "1", "9x", "最高价格“9x”不是数字，请重新输入"},
        {"显卡", "", "k1", "200", "100", "最低价格高于最高价格，请重新输入"},
    };
    // Ticked so that the price boxes are read and validated.
    controls.setChecked(controls::MonitorPriceSwitch, true);
    for (const Case& c : cases) {
        edit(c.words, c.key);
        controls.setText(controls::ExcludeWordsBox, c.exclude);
        controls.setText(controls::MonitorMinPriceBox, c.low);
        controls.setText(controls::MonitorMaxPriceBox, c.high);
        // Counting boxes before and after the press proves each case adds exactly one box.
        const std::size_t told = ui.messageBoxes().size();
        press();
        ASSERT_EQ(ui.messageBoxes().size(), told + 1) << c.words << c.key << c.low;
        EXPECT_EQ(ui.messageBoxes().back(), ok(c.message, "注意"));
    }
    EXPECT_TRUE(monitorEntries(controls).empty());
    EXPECT_TRUE(services.jishidaSent().empty());

    // Unticked, the price boxes are not read.
    services.setReplies(XizhiYes, JishidaYes, WxAccepted);
    // With the switch unticked, "abc" in the min box is ignored and the press adds the rule.
    controls.setChecked(controls::MonitorPriceSwitch, false);
    controls.setText(controls::MonitorMinPriceBox, "abc");
    edit("显卡", "k1");
    controls.setText(controls::ExcludeWordsBox, "");
    press();
    EXPECT_EQ(monitorEntries(controls).size(), 1u);
}

// A key that is not of the shape its push service issues is refused before
// any test message, by a message naming the rule; no push service hears of
// it and the list is unchanged.
TEST_F(MonitorListTest, ABentKeyIsRefusedByNameAndReachesNoOne)
{
    // Every service would accept, so only the key-shape check can produce the refusals below.
    services.setReplies(XizhiYes, JishidaYes, WxAccepted);
    const std::string xizhi = services.xizhi.baseUrl();
    // These keys carry query separators, "..", path segments, quotes that would break the JSON
    // body, or a space in a uid. Each one, whether bare, in stored form or after the 息知 address,
    // is expected to be refused.
    for (const std::string& key :
         {std::string("K1&head=INJ"), std::string("../../../admin/reset?title=PWN#"),
          std::string("息知|../../../admin/reset?title=PWN#"), xizhi + "/../../../admin/reset?title=PWN#",
          xizhi + "/K1&head=INJ", std::string("VICTIM&n=3"), std::string("UID_a\"],\"uids\":[\"UID_b"),
          std::string("WxPusher|UID_a b")}) {
        edit("显卡 3080", key);
        press();
        EXPECT_EQ(ui.messageBoxes().back(), ok(malformedPushKeyMessage("显卡 3080"))) << key;
    }
    // The refusal names the rule by its monitored words.
    EXPECT_NE(malformedPushKeyMessage("显卡 3080").find("监控“显卡 3080”的推送key"), std::string::npos);
    EXPECT_TRUE(monitorEntries(controls).empty());
    EXPECT_TRUE(services.xizhiSent().empty());
    EXPECT_TRUE(services.jishidaSent().empty());
    EXPECT_TRUE(services.wxPusherSent().empty());
}

// A bent target kept from Config.data is never handed to a new rule by the
// reuse scan: the typed key is tested and stored on its own.
TEST_F(MonitorListTest, ABentStoredTargetIsNeverReused)
{
    // "K1" is contained in the stored key "K1&head=INJ", but that stored target has the wrong
    // shape. The typed key is therefore tested, and the new row stores "即时达|K1".
    services.setReplies(XizhiYes, JishidaYes, WxAccepted);
    setRules({rule("1", "旧", "即时达|K1&head=INJ")});
    edit("显卡", "K1");
    press();
    EXPECT_EQ(services.jishidaSent(), std::vector<std::string>{"K1|成功绑定推送|推送成功"});
    ASSERT_EQ(monitorEntries(controls).size(), 2u);
    EXPECT_EQ(monitorEntries(controls)[1].pushTarget, "即时达|K1");
}

// The second press has the same words and a target that resolves to the stored "即时达|k1". It
// updates row 1's exclude words and sites, sends no second request and shows no box.
TEST_F(MonitorListTest, SamePairTwiceUpdatesWithoutASecondTest)
{
    services.setReplies(XizhiYes, JishidaYes, WxAccepted);
    edit("显卡", "k1");
    press();
    controls.setText(controls::ExcludeWordsBox, "矿卡");
    tickOnly({controls::BaicaioBox, controls::JdBox});
    // The key box still holds the bare key; the stored "即时达|k1" holds it.
    press();
    const std::vector<MonitorEntry> entries = monitorEntries(controls);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].excludeWords, "矿卡");
    EXPECT_EQ(entries[0].sites, " 白菜哦");
    EXPECT_EQ(entries[0].pushTarget, "即时达|k1");
    EXPECT_EQ(services.jishidaSent().size(), 1u);
    EXPECT_TRUE(ui.messageBoxes().empty());
}

// Row 2 is inactive and has prices 100 to 200. With the switch unticked the update keeps those
// prices, takes the empty exclude box and all sites and shops, and sets the row active. Once
// ticked, "1" and "" replace them, and a new rule takes the next number, 3.
TEST_F(MonitorListTest, UpdateKeepsPricesUnlessThePriceFilterIsTicked)
{
    setRules({rule("1", "内存", "电脑端提醒"), rule("2", "显卡", "电脑端提醒", "100", "200", false)});
    edit("显卡", "");
    controls.setText(controls::MonitorMinPriceBox, "1");
    controls.setText(controls::MonitorMaxPriceBox, "");
    press();
    MonitorEntry kept = rule("2", "显卡", "电脑端提醒", "100", "200");
    kept.excludeWords = "";
    kept.sites = AllSites;
    kept.shops = AllShops;
    EXPECT_EQ(monitorEntries(controls), (std::vector<MonitorEntry>{rule("1", "内存", "电脑端提醒"), kept}));

    controls.setChecked(controls::MonitorPriceSwitch, true);
    press();
    kept.minPrice = "1";
    kept.maxPrice = "";
    EXPECT_EQ(monitorEntries(controls).at(1), kept);

    // A new rule takes the prices while the filter is ticked.
    edit("硬盘", "");
    press();
    EXPECT_EQ(monitorEntries(controls).at(2).minPrice, "1");
    EXPECT_EQ(monitorEntries(controls).at(2).number, "3");
}

// Loading copies the selected row (index 1) into the editor boxes. Pressing again updates that
// row, sets it active, and reuses its WxPusher target without a request.
TEST_F(MonitorListTest, ALoadedRowPressedAgainUpdatesThatRowAndTicksIt)
{
    setRules({rule("1", "内存", "即时达|k1"), rule("2", "显卡", "WxPusher|UID_abc", "10", "20", false)});
    controls.setSelectedRow(controls::MonitorReportList, 1);
    loadEntryIntoEditor(controls);
    EXPECT_EQ(controls.text(controls::MonitorWordsBox), "显卡");
    EXPECT_EQ(controls.text(controls::ExcludeWordsBox), "旧");
    EXPECT_EQ(controls.text(controls::MonitorMinPriceBox), "10");
    EXPECT_EQ(controls.text(controls::MonitorMaxPriceBox), "20");
    EXPECT_EQ(controls.text(controls::PushKeyBox), "WxPusher|UID_abc");

    press();
    const std::vector<MonitorEntry> entries = monitorEntries(controls);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_TRUE(entries[1].active);
    EXPECT_EQ(entries[1].pushTarget, "WxPusher|UID_abc");
    EXPECT_TRUE(services.wxPusherSent().empty());
}

// setRules selects no row, so the editor text stays as typed.
TEST_F(MonitorListTest, LoadWithoutSelectionLeavesTheEditor)
{
    setRules({rule("1", "内存", "即时达|k1")});
    edit("显卡", "k9");
    loadEntryIntoEditor(controls);
    EXPECT_EQ(controls.text(controls::MonitorWordsBox), "显卡");
    EXPECT_EQ(controls.text(controls::PushKeyBox), "k9");
}

// The first delete has no selection and leaves all three rows. Deleting index 1 removes "b",
// renumbers "c" to 2 and clears the selection to -1.
TEST_F(MonitorListTest, DeleteRemovesTheSelectedRowAndRenumbers)
{
    setRules({rule("1", "a", "电脑端提醒"), rule("2", "b", "电脑端提醒"), rule("3", "c", "电脑端提醒")});
    deleteMonitorEntry(controls);
    EXPECT_EQ(monitorEntries(controls).size(), 3u);

    controls.setSelectedRow(controls::MonitorReportList, 1);
    deleteMonitorEntry(controls);
    EXPECT_EQ(monitorEntries(controls),
              (std::vector<MonitorEntry>{rule("1", "a", "电脑端提醒"), rule("2", "c", "电脑端提醒")}));
    EXPECT_EQ(controls.selectedRow(controls::MonitorReportList), -1);
}

// Atomic because the hook writes it on the server thread. -1 means the hook never ran, and 0
// proves the button was disabled while the request was pending.
TEST_F(MonitorListTest, TheButtonIsDisabledWhileTheTestWaits)
{
    services.setReplies(XizhiYes, JishidaYes, WxAccepted);
    std::atomic<int> enabledDuringTest = -1;
    services.onJishida([&] { enabledDuringTest = controls.isEnabled(controls::AddMonitorButton) ? 1 : 0; });
    edit("显卡", "k1");
    press();
    EXPECT_EQ(enabledDuringTest, 0);
    EXPECT_TRUE(controls.isEnabled(controls::AddMonitorButton));
}

// Showing the hint writes the words-box usage text to the main status bar.
TEST_F(MonitorListTest, FocusOnTheWordsBoxShowsTheHint)
{
    showMonitorWordsHint(controls);
    EXPECT_EQ(
        controls.text(controls::MainStatusBar),
        "监控词用空格隔开，则表示商品中含有多个关键词就行，不要求顺序一致。如：苹果 512，可以匹配到： 512GB Apple "
        "苹果 iPhone 14 Pro Max 5G智能手机");
}

// The marker is "//" plus the first label of the configured host. An address containing it
// resolves to its last path segment, which still needs a test. An ftp base address gives an empty
// marker, so a pasted URL is judged whole and found malformed.
TEST(PushTargetResolver, XizhiMarkerIsTheFirstLabelOfTheHost)
{
    const settings::Settings settings =
        settings::Settings::parse("[Settings]\nXizhiBaseAddress=https://xizhi.example.net\n");
    const PushTargetResolver resolver(settings);
    EXPECT_EQ(resolver.xizhiMarker(), "//xizhi");
    EXPECT_EQ(resolver.resolveWithoutTest("https://xizhi.example.net/XZ1.send", {}),
              (PushTargetResolution{PushTargetOutcome::NeedsTest, "XZ1.send"}));
    // A host that cannot be used gives no marker: no pasted address is taken
    // for 息知 (taken whole for a 即时达 key, it is not of that shape either).
    const settings::Settings unusable = settings::Settings::parse("[Settings]\nXizhiBaseAddress=ftp://x\n");
    const PushTargetResolver none(unusable);
    EXPECT_EQ(none.xizhiMarker(), "");
    EXPECT_EQ(none.resolveWithoutTest("https://a.b/XZ1", {}),
              (PushTargetResolution{PushTargetOutcome::Malformed, "https://a.b/XZ1"}));
}

// Headers and widths are fixed in column order. A row round-trips through toRow and fromRow, and
// an inactive rule has state image 0. A row with only two cells reads its missing cells as empty.
TEST(MonitorEntryRow, ColumnsAndCellsRoundTrip)
{
    const auto& columns = monitorListColumns();
    std::vector<std::pair<std::string, int>> headers;
    for (const MonitorColumnHeader& column : columns)
        headers.emplace_back(std::string(column.header), column.width);
    EXPECT_EQ(headers, (std::vector<std::pair<std::string, int>>{{"No.", 40},
                                                                 {"监控词", 80},
                                                                 {"过滤词", 80},
                                                                 {"最低价格", 60},
                                                                 {"最高价格", 60},
                                                                 {"筛选平台", 80},
                                                                 {"筛选电商", 60},
                                                                 {"推送方式", 100}}));
    const MonitorEntry entry = rule("3", "a b", "即时达|k", "1", "", false);
    EXPECT_EQ(MonitorEntry::fromRow(entry.toRow()), entry);
    EXPECT_EQ(entry.toRow().stateImage, 0);
    // A short row (a hand-edited Config.data) reads as empty cells.
    EXPECT_EQ(MonitorEntry::fromRow({1, {"1", "w"}}).pushTarget, "");
}

} // namespace
} // namespace tessaro::monitor::monitor_list_test
