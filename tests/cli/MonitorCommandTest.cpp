// tessaro-cli monitor end to end: the saved rules against a loopback copy of
// our service and loopback push services, with a fake probe program.
#include "settings/ConfigStore.h"
#include "platform/DataDirectoryLock.h"
#include "settings/FirstStartDefaults.h"
#include "controls/HeadlessControlState.h"
#include "controls/MainWindowControls.h"
#include "TerminalOutput.h"

#include "support/BuiltPrograms.h"
#include "support/ChildProcess.h"
#include "support/PushServices.h"
#include "support/ServiceFake.h"
#include "support/FileBytes.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace tessaro::test::monitor_command_test {
namespace {

const std::string AllSites = "什么值得买 白菜哦 没得比 慢慢买 值值值 聚超值";
const std::string AllShops = "淘宝 京东 拼多多 天猫超市 其它";

controls::ReportRow rule(const std::string& number, const std::string& words, const std::string& target,
                         bool ticked = true)
{
    return {ticked ? 1 : 0, {number, words, "", "", "", AllSites, AllShops, target}};
}

FeedEntry deal(const std::string& n, const std::string& encodedTitle, const std::string& shop)
{
    FeedEntry entry;
    entry.biaoti = encodedTitle;
    entry.yuanlianjie = "https://deal.test/p/" + n;
    entry.jiage = "99";
    entry.dspt = shop;
    entry.xspt = "白菜哦";
    entry.zhidalianjie = "https://go.test/" + n;
    entry.gxshijian = "2024-05-12+10:30:00";
    return entry;
}

class MonitorCommandTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(service.server().running());
        ASSERT_TRUE(pushes.running());
        home = makeTempDir("tessaro-cli-monitor");
        probe = home / "fake-probe";
        std::ofstream(probe) << "#!/bin/sh\nprintf '%s\\n' \"$1\"\n";
        std::filesystem::permissions(probe, std::filesystem::perms::owner_all);
        std::ofstream(home / "Settings.ini")
            << "[Settings]\nServiceHost=" << service.baseUrl() << "\nBackupHost=http://127.0.0.1:1\n"
            << pushes.settingsLines();

        // 苹果 15 (京东), 华为 手机, 苹果 耳机 (天猫)
        service.setFeed({deal("1", "%E8%8B%B9%E6%9E%9C+15", "京东"),
                         deal("2", "%E5%8D%8E%E4%B8%BA+%E6%89%8B%E6%9C%BA", "京东"),
                         deal("3", "%E8%8B%B9%E6%9E%9C+%E8%80%B3%E6%9C%BA", "天猫")});
        service.setConversion("https://go.test/1", "<url>https://c.test/1</url>");

        controls::HeadlessControlState state;
        settings::applyFirstStartDefaults(state);
        state.setText(controls::IntervalBox, "0");
        for (const controls::ReportRow& row :
             {rule("1", "苹果 15", "息知|XZKEY.send"), rule("2", "苹果", "即时达|JSDKEY"),
              rule("3", "15", "WxPusher|UID_a"), rule("4", "苹果", "电脑端提醒"),
              rule("5", "华为", "电脑端提醒", false)})
            state.appendRow(controls::MonitorReportList, row);
        ASSERT_TRUE(settings::ConfigStore(home / "Config.data").persistControls(state, "写", "[超级列表框1]"));
        savedConfig = readBytes(home / "Config.data");
    }

    std::map<std::string, std::string> environment() const
    {
        return {{"TESSARO_HOME", home.string()}, {"TESSARO_SETTINGS", ""}, {"TESSARO_PROBE", probe.string()}};
    }

    std::vector<ReceivedPush> expectedPushes() const
    {
        const std::string first = "苹果 15\r\n99\r\n商品链接：\r\nhttps://c.test/1";
        const std::string third = "苹果 耳机\r\n99\r\n商品链接：\r\nhttps://go.test/3";
        return {
            {"息知", "XZKEY.send", "苹果 15 有新的优惠信息", first, ""},
            {"即时达", "JSDKEY", "苹果 有新的优惠信息", first, ""},
            {"WxPusher", "UID_a", "15 有新的优惠信息", first, "\r\nhttps://c.test/1"},
            {"即时达", "JSDKEY", "苹果 有新的优惠信息", third, ""},
        };
    }

    ServiceFake service;
    PushServices pushes;
    std::filesystem::path home;
    std::filesystem::path probe;
    std::string savedConfig;
};

TEST_F(MonitorCommandTest, OncePrintsCardsAndTheAlertAndSendsEveryPush)
{
    const ChildResult result = runChild(CliProgram, {"monitor", "--once"}, environment());
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, "alert: 找到2条相关记录 | 苹果 耳机\n");
    EXPECT_NE(result.err.find("card 1 at row 0: 苹果 15 | 99 | 京东 白菜哦\n"), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("card 2 at row 1: 苹果 耳机 | 99 | 天猫 白菜哦\n"), std::string::npos) << result.err;
    EXPECT_EQ(result.err.find("card 3"), std::string::npos) << result.err;
    EXPECT_EQ(pushes.received(), expectedPushes());
    EXPECT_EQ(readBytes(home / "Config.data"), savedConfig);
}

// The newest deal alerted on outlives the process: a second start finds
// nothing new in the same feed and sends nothing again.
TEST_F(MonitorCommandTest, ARestartSendsNoAlertTwice)
{
    ASSERT_EQ(runChild(CliProgram, {"monitor", "--once"}, environment()).exitCode, 0);
    ASSERT_EQ(pushes.received(), expectedPushes());
    EXPECT_EQ(readBytes(home / "LastSeenLink.txt"), "https://deal.test/p/1\n");

    const ChildResult again = runChild(CliProgram, {"monitor", "--once"}, environment());
    EXPECT_EQ(again.exitCode, 0) << again.err;
    EXPECT_EQ(again.out, "");
    EXPECT_EQ(pushes.received(), expectedPushes());
}

// One item posted on three sites is pushed once, naming the other two; a
// later start pushes it again only for a post cheaper by RepeatDrop.
TEST_F(MonitorCommandTest, AnItemOnThreeSitesIsPushedOnceAcrossRestartsUntilItIsCheaperByTheDrop)
{
    controls::HeadlessControlState state;
    settings::applyFirstStartDefaults(state);
    state.appendRow(controls::MonitorReportList, rule("1", "苹果", "即时达|JSDKEY"));
    ASSERT_TRUE(settings::ConfigStore(home / "Config.data").persistControls(state, "写", "[超级列表框1]"));
    const auto post = [](const std::string& n, const std::string& site, const std::string& price) {
        FeedEntry entry = deal(n, "%E8%8B%B9%E6%9E%9C+15", "京东");
        entry.xspt = site;
        entry.jiage = price;
        entry.zhidalianjie = "https://item.m.jd.com/product/100012.html?from=" + n;
        return entry;
    };
    std::vector<FeedEntry> feed = {post("3", "值值值", "¥92"), post("2", "白菜哦", "¥89.9"),
                                   post("1", "什么值得买", "¥88")};
    service.setFeed(feed);
    ASSERT_EQ(runChild(CliProgram, {"monitor", "--once"}, environment()).exitCode, 0);
    ASSERT_EQ(pushes.received().size(), 1u);
    EXPECT_NE(pushes.received()[0].text.find("¥88\r\n同款：白菜哦 ¥89.9，值值值 ¥92\r\n"), std::string::npos)
        << pushes.received()[0].text;
    EXPECT_TRUE(std::filesystem::exists(home / "AlertedItems.json"));

    feed.insert(feed.begin(), post("4", "没得比", "¥86.2")); // 2 % below
    service.setFeed(feed);
    ASSERT_EQ(runChild(CliProgram, {"monitor", "--once"}, environment()).exitCode, 0);
    EXPECT_EQ(pushes.received().size(), 1u);

    feed.insert(feed.begin(), post("5", "聚超值", "¥82.7")); // 6 % below
    service.setFeed(feed);
    ASSERT_EQ(runChild(CliProgram, {"monitor", "--once"}, environment()).exitCode, 0);
    ASSERT_EQ(pushes.received().size(), 2u);
    EXPECT_NE(pushes.received()[1].text.find("¥82.7\r\n同款：没得比 ¥86.2，什么值得买 ¥88，白菜哦 ¥89.9，值值值 ¥92"),
              std::string::npos)
        << pushes.received()[1].text;
}

// Rules read from Config.data whose push targets could reach another path,
// query member or key than their own are kept but unticked, named once, and
// reach no one; the sound rules beside them still push.
TEST_F(MonitorCommandTest, BentTargetsReadFromConfigDataAreNamedAndReachNoOne)
{
    controls::HeadlessControlState state;
    settings::applyFirstStartDefaults(state);
    state.setText(controls::IntervalBox, "0");
    for (const controls::ReportRow& row :
         {rule("1", "苹果 15", "息知|../../../admin/reset?title=PWN#"), rule("2", "苹果", "即时达|K1&head=INJ"),
          rule("3", "15", "WxPusher|UID_a\"],\"uids\":[\"UID_b"), rule("4", "耳机", "即时达|JSDKEY")})
        state.appendRow(controls::MonitorReportList, row);
    ASSERT_TRUE(settings::ConfigStore(home / "Config.data").persistControls(state, "写", "[超级列表框1]"));
    const std::string saved = readBytes(home / "Config.data");

    const ChildResult result = runChild(CliProgram, {"monitor", "--once"}, environment());
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_NE(result.err.find("监控列表中“苹果 15”、“苹果”、“15”的推送目标不是推送服务发放的格式"), std::string::npos)
        << result.err;
    EXPECT_EQ(pushes.received(),
              (std::vector<ReceivedPush>{{"即时达", "JSDKEY", "耳机 有新的优惠信息",
                                          "苹果 耳机\r\n99\r\n商品链接：\r\nhttps://go.test/3", ""}}));
    // Nothing the user wrote is lost: monitor writes no Config.data.
    EXPECT_EQ(readBytes(home / "Config.data"), saved);
}

// Beside a program that monitors the same data directory, monitor refuses
// (two would send every alert twice); beside a window, rules that change the
// list are refused (its next save would drop them), while reading them works.
TEST_F(MonitorCommandTest, OneMonitorAndNoRuleChangesBesideTheWindow)
{
    {
        const auto monitoring = platform::DataDirectoryLock::tryTake(home, platform::DataDirectoryLock::MonitorRole);
        ASSERT_TRUE(monitoring);
        const ChildResult result = runChild(CliProgram, {"monitor", "--once"}, environment());
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_NE(result.err.find("another Tessaro program is monitoring"), std::string::npos) << result.err;
        EXPECT_TRUE(pushes.received().empty());
    }
    const auto window = platform::DataDirectoryLock::tryTake(home, platform::DataDirectoryLock::WindowRole);
    ASSERT_TRUE(window);
    const ChildResult add = runChild(CliProgram, {"rules", "add", "--words", "显卡"}, environment());
    EXPECT_EQ(add.exitCode, 1);
    EXPECT_NE(add.err.find("the Tessaro window is running"), std::string::npos) << add.err;
    EXPECT_EQ(readBytes(home / "Config.data"), savedConfig);
    EXPECT_EQ(runChild(CliProgram, {"rules", "list"}, environment()).exitCode, 0);
}

TEST_F(MonitorCommandTest, LoopSendsNothingTwiceAndEndsOnCtrlC)
{
    ChildProcess child(CliProgram, {"monitor"}, environment());
    ASSERT_TRUE(child.started());
    // Interval 0: passes follow one another; wait for a few.
    for (int i = 0; i < 2000 && service.feedRequests() < 3; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_GE(service.feedRequests(), 3u);
    child.sendSignal(SIGINT);
    const ChildResult result = child.wait();
    EXPECT_EQ(result.exitCode, 130) << result.err;
    EXPECT_EQ(result.out, "alert: 找到2条相关记录 | 苹果 耳机\n");
    EXPECT_EQ(pushes.received(), expectedPushes());
    EXPECT_EQ(readBytes(home / "Config.data"), savedConfig);
}

// A title that would write the terminal's clipboard, clear the screen and
// start a C1 sequence reaches the card and alert lines as plain text.
TEST_F(MonitorCommandTest, OutsideTextReachesTheTerminalWithoutControlCharacters)
{
    FeedEntry hostile = deal("9", "%E8%8B%B9%E6%9E%9C%1B%5D52%3Bc%3Bb3duZWQ%3D%07+15%1B%5B2J%C2%9B%7F", "京东");
    hostile.jiage = "9\x1b[31m9";
    service.setFeed({hostile});
    const ChildResult result = runChild(CliProgram, {"monitor", "--once"}, environment());
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, "alert: 找到1条相关记录 | 苹果]52;c;b3duZWQ= 15[2J\n");
    EXPECT_NE(result.err.find("card 1 at row 0: 苹果]52;c;b3duZWQ= 15[2J | 9[31m9 | 京东 白菜哦\n"), std::string::npos)
        << result.err;
    EXPECT_EQ(controlCharacters(result.out), "");
    EXPECT_EQ(controlCharacters(result.err), "");
    // The pushes carry the title as it is: their receivers are no terminals.
    ASSERT_FALSE(pushes.received().empty());
    EXPECT_EQ(pushes.received()[0].text.substr(0, 8), "苹果\x1b]");
}

// What the window passes over in silence goes to standard error: a feed that
// could not be read, a push no service answered (by its channel, never its
// key). Standard output still carries nothing but alerts.
TEST_F(MonitorCommandTest, AFeedNotReadAndAPushNotAnsweredAreSaid)
{
    // 息知 at an address where nothing answers.
    std::string lines = pushes.settingsLines();
    const std::size_t xizhi = lines.find("XizhiBaseAddress=");
    ASSERT_NE(xizhi, std::string::npos);
    lines.replace(xizhi, lines.find('\n', xizhi) - xizhi, "XizhiBaseAddress=http://127.0.0.1:1");
    std::ofstream(home / "Settings.ini")
        << "[Settings]\nServiceHost=" << service.baseUrl() << "\nBackupHost=http://127.0.0.1:1\n"
        << lines;
    ChildResult result = runChild(CliProgram, {"monitor", "--once"}, environment());
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, "alert: 找到2条相关记录 | 苹果 耳机\n");
    EXPECT_NE(result.err.find("tessaro-cli monitor: a push through 息知 failed: the push service did not answer\n"),
              std::string::npos)
        << result.err;
    EXPECT_EQ(result.err.find("XZKEY"), std::string::npos) << result.err;
    std::vector<ReceivedPush> others = expectedPushes();
    others.erase(others.begin());
    EXPECT_EQ(pushes.received(), others);

    service.setFeedReply(503, "<html>\x1b[2Jbusy</html>");
    result = runChild(CliProgram, {"monitor", "--once"}, environment());
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, "");
    EXPECT_NE(result.err.find("tessaro-cli monitor: the deal feed could not be read (HTTP status 503): the reply "
                              "holds no <json> part\n"),
              std::string::npos)
        << result.err;
}

// A service that reads only with a key: the command says so, naming the
// setting; with ServiceAccessKey it reads, and no push service sees the key.
TEST_F(MonitorCommandTest, AFeedRefusedForWantOfAKeyNamesTheSetting)
{
    service.requireAccessKey("tsk_reader");
    ChildResult result = runChild(CliProgram, {"monitor", "--once"}, environment());
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, "");
    EXPECT_NE(result.err.find("tessaro-cli monitor: the service refused the request: it needs a valid access key "
                              "(set ServiceAccessKey in Settings.ini)\n"),
              std::string::npos)
        << result.err;

    std::ofstream(home / "Settings.ini", std::ios::app) << "ServiceAccessKey=tsk_reader\n";
    result = runChild(CliProgram, {"monitor", "--once"}, environment());
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(pushes.received(), expectedPushes());
    EXPECT_EQ(result.err.find("tsk_reader"), std::string::npos) << result.err;
}

// Ctrl+C while the hidden browser follows a link ends the probe at once and
// the command with it, not after the probe's half a minute.
TEST_F(MonitorCommandTest, CtrlCEndsALinkResolutionUnderWay)
{
    const std::filesystem::path pidFile = home / "probe.pid";
    std::ofstream(probe) << "#!/bin/sh\necho $$ > '" << pidFile.string() << "'\nexec sleep 600\n";
    ChildProcess child(CliProgram, {"monitor", "--once"}, environment());
    ASSERT_TRUE(child.started());
    std::string pid;
    for (int i = 0; i < 2000 && pid.empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::ifstream(pidFile) >> pid;
    }
    ASSERT_FALSE(pid.empty()) << "the probe never started";
    const auto interrupted = std::chrono::steady_clock::now();
    child.sendSignal(SIGINT);
    const ChildResult result = child.wait();
    EXPECT_LT(std::chrono::steady_clock::now() - interrupted, std::chrono::seconds(5));
    EXPECT_EQ(result.exitCode, 130) << result.err;
    EXPECT_FALSE(std::filesystem::exists("/proc/" + pid)) << "the probe still runs";
    EXPECT_TRUE(pushes.received().empty());
}

TEST_F(MonitorCommandTest, HelpAndBadUsage)
{
    const ChildResult help = runChild(CliProgram, {"monitor", "--help"}, environment());
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.out.find("Usage: tessaro-cli monitor [--once]"), std::string::npos);
    const ChildResult bad = runChild(CliProgram, {"monitor", "--twice"}, environment());
    EXPECT_EQ(bad.exitCode, 2);
    EXPECT_EQ(service.feedRequests(), 0u);
}

} // namespace
} // namespace tessaro::test::monitor_command_test
