// tessaro-cli with no ServiceHost: the data directory's own service, started
// in the command's process (or found running in another), answers
// discovery, the feed, link conversion and the rule upload.
#include "settings/ConfigStore.h"
#include "settings/FirstStartDefaults.h"
#include "controls/HeadlessControlState.h"
#include "server/embed/PortFile.h"
#include "server/store/StoreLocation.h"
#include "client/ServiceClient.h"
#include "support/BuiltPrograms.h"
#include "support/ChildProcess.h"
#include "support/DealSiteServer.h"
#include "support/PushServices.h"
#include "support/ServiceFake.h"
#include "support/SixDealSites.h"
#include "support/TestEnvironment.h"
#include "util/http/HttpClient.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace tessaro::test::embedded_service_test {
namespace {

const std::string AllSites = "什么值得买 白菜哦 没得比 慢慢买 值值值 聚超值";
const std::string AllShops = "淘宝 京东 拼多多 天猫超市 其它";
const std::string MachineId = "123451234512345";

controls::ReportRow rule(const std::string& number, const std::string& words, const std::string& target)
{
    return {1, {number, words, "", "", "", AllSites, AllShops, target}};
}

monitor::FeedDeal deal(const std::string& n, const std::string& title)
{
    monitor::FeedDeal entry;
    entry.title = title;
    entry.dealLink = "https://deal.test/p/" + n;
    entry.priceText = "99";
    entry.shopText = "京东";
    entry.siteText = "白菜哦";
    entry.directLink = "https://go.test/" + n;
    entry.updateText = "2024-05-12+10:30:00";
    return entry;
}

class EmbeddedServiceTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(pushes.running());
        home = makeTempDir("tessaro-cli-embedded");
        probe = home / "fake-probe";
        std::ofstream(probe) << "#!/bin/sh\nprintf '%s\\n' \"$1\"\n";
        std::filesystem::permissions(probe, std::filesystem::perms::owner_all);
        // Only loopback sites and push services; no ServiceHost.
        std::ofstream settings(home / "Settings.ini");
        settings << "[Settings]\n";
        for (const char* site : {"ShenmezhidemaiHost", "BaicaioHost", "MeidebiHost", "ManmanbuyHost", "ZhizhizhiHost",
                                 "JuchaozhiHost", "SuggestionHost"})
            settings << site << "=http://127.0.0.1:1\n";
        settings << "SiteDomainStems=白菜哦=/bco/\n"
                 << "ConversionTemplateJd=https://aff.test/j?u={url}\n"
                 << pushes.settingsLines();
        settings.close();

        controls::HeadlessControlState state;
        settings::applyFirstStartDefaults(state);
        state.setText("编辑框监控频率", "0");
        state.setText("编辑框识别id", MachineId);
        state.appendRow("超级列表框2", rule("1", "苹果", "电脑端提醒"));
        state.appendRow("超级列表框2", rule("2", "苹果", "即时达|JSDKEY"));
        ASSERT_TRUE(settings::ConfigStore(home / "Config.data").persistControls(state, "写", "[超级列表框1]"));
    }

    std::map<std::string, std::string> environment() const
    {
        return {{"TESSARO_HOME", home.string()}, {"TESSARO_SETTINGS", ""}, {"TESSARO_PROBE", probe.string()}};
    }

    // The data directory's store, opened while no command runs.
    std::unique_ptr<server::ServiceStore> store() const
    {
        auto opened = server::openServiceStore("", home);
        EXPECT_TRUE(opened.ok()) << opened.error();
        return opened ? std::move(opened).value() : nullptr;
    }

    void seedDeals() const
    {
        const auto seeded = store();
        ASSERT_TRUE(seeded);
        // Seen now: the service deletes deals older than their retention.
        const auto now =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch());
        ASSERT_TRUE(seeded->addDeals({deal("1", "苹果 15"), deal("2", "华为 手机")}, now.count()).ok());
    }

    std::vector<std::string> storedLines(std::string_view machineId) const
    {
        std::vector<std::string> lines;
        const auto opened = store();
        if (!opened)
            return lines;
        const auto rules = opened->rulesOf(machineId);
        EXPECT_TRUE(rules.ok()) << rules.error();
        for (const server::StoredRule& stored : rules.valueOr({}))
            lines.push_back(stored.line());
        return lines;
    }

    PushServices pushes;
    std::filesystem::path home;
    std::filesystem::path probe;
};

TEST_F(EmbeddedServiceTest, MonitorOnceReadsTheFeedOfItsOwnService)
{
    seedDeals();
    const ChildResult result = runChild(CliProgram, {"monitor", "--once"}, environment());

    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, "alert: 找到1条相关记录 | 苹果 15\n");
    EXPECT_NE(result.err.find("card 1 at row 0: 苹果 15 | 99 | 京东 白菜哦\n"), std::string::npos) << result.err;
    ASSERT_EQ(pushes.received().size(), 1u);
    EXPECT_EQ(pushes.received()[0].title, "苹果 有新的优惠信息");
    // The service learnt the words of every ticked rule, desktop-only ones
    // too, under an id of their own; it stopped with the command.
    EXPECT_EQ(storedLines(client::LocalRulesId).size(), 2u);
    EXPECT_FALSE(std::filesystem::exists(server::portFilePath(home)));
}

TEST_F(EmbeddedServiceTest, ConvertIsAnsweredByItsOwnService)
{
    const ChildResult result =
        runChild(CliProgram, {"convert", "--platform", "京东", "http://127.0.0.1:1/bco/p/5"}, environment());
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, "https://aff.test/j?u=http%3A%2F%2F127.0.0.1%3A1%2Fbco%2Fp%2F5\n\n");
}

TEST_F(EmbeddedServiceTest, RulesUploadReachesItsOwnService)
{
    const ChildResult result = runChild(CliProgram, {"rules", "upload"}, environment());
    EXPECT_EQ(result.exitCode, 0) << result.out << result.err;
    // The upload holds the rules that push to a phone.
    const std::vector<std::string> lines = storedLines(MachineId);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("即时达|JSDKEY"), std::string::npos) << lines[0];
}

TEST_F(EmbeddedServiceTest, ASecondProcessUsesTheRunningService)
{
    seedDeals();
    ChildProcess first(CliProgram, {"monitor"}, environment());
    ASSERT_TRUE(first.started());
    std::optional<int> port;
    for (int i = 0; i < 1000 && !port; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        port = server::readPortFile(home);
    }
    ASSERT_TRUE(port) << first.output();

    // Only one program monitors a data directory; another command that needs
    // the service reaches the one the monitor runs.
    const ChildResult second = runChild(CliProgram, {"rules", "upload"}, environment());
    EXPECT_EQ(second.exitCode, 0) << second.err;
    EXPECT_EQ(storedLines(MachineId).size(), 1u);
    // The first process's service still runs and still owns the data directory.
    EXPECT_EQ(server::readPortFile(home), port);
    EXPECT_FALSE(first.hasEnded());

    first.sendSignal(SIGINT);
    const ChildResult ended = first.wait();
    EXPECT_EQ(ended.exitCode, 130) << ended.err;
    EXPECT_FALSE(std::filesystem::exists(server::portFilePath(home)));
}

// A fresh data directory whose settings name only the loopback deal sites and
// push services: no ServiceHost, no Config.data. The program's own service
// gathers the deals of a new rule's words from the sites before the first
// pass reads its feed.
class FreshDataDirectoryTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(pushes.running());
        home = makeTempDir("tessaro-cli-fresh");
        probe = home / "fake-probe";
        std::ofstream(probe) << "#!/bin/sh\nprintf '%s\\n' \"$1\"\n";
        std::filesystem::permissions(probe, std::filesystem::perms::owner_all);
        std::ofstream(home / "Settings.ini") << six.settingsText() << "SiteSpacing=0.02\n" << pushes.settingsLines();
    }

    std::map<std::string, std::string> environment() const
    {
        return {{"TESSARO_HOME", home.string()}, {"TESSARO_SETTINGS", ""}, {"TESSARO_PROBE", probe.string()}};
    }

    DealSiteServer sites{util::setExtraCaFile};
    // The first deal page is slow to come, so that the word's first scrape
    // takes longer than a request of the program waits for a silent server.
    std::atomic<bool> slowPageServed{false};
    SixDealSites six{sites, {}, [this](const std::string&) {
                         if (!slowPageServed.exchange(true))
                             std::this_thread::sleep_for(std::chrono::seconds(17));
                     }};
    PushServices pushes;
    std::filesystem::path home;
    std::filesystem::path probe;
};

TEST_F(FreshDataDirectoryTest, ANewRuleAlertsAndPushesOnTheDealsTheSitesListForItsWords)
{
    const ChildResult added =
        runChild(CliProgram, {"rules", "add", "--words", "纸尿裤", "--push", "FRESHKEY"}, environment());
    ASSERT_EQ(added.exitCode, 0) << added.err;
    const std::size_t bindingPushes = pushes.received().size();

    const ChildResult pass = runChild(CliProgram, {"monitor", "--once"}, environment());
    EXPECT_EQ(pass.exitCode, 0) << pass.err;

    // What the sites listed for the word, as the service kept it.
    auto opened = server::openServiceStore("", home);
    ASSERT_TRUE(opened) << opened.error();
    const auto stored = opened.value()->newestDeals(300);
    ASSERT_TRUE(stored) << stored.error();
    std::multiset<std::string> listed;
    std::set<std::string> listingSites;
    for (const server::StoredDeal& kept : *stored) {
        if (kept.deal.title.find("纸尿裤") != std::string::npos) {
            listed.insert(kept.deal.title);
            listingSites.insert(kept.deal.siteText);
        }
    }
    EXPECT_GE(listingSites.size(), 3u);
    ASSERT_FALSE(listed.empty());

    // A card for each: the pass took every one of them.
    const std::regex card("card [0-9]+ at row [0-9]+: [^\n]*纸尿裤");
    EXPECT_EQ(static_cast<std::size_t>(std::distance(std::sregex_iterator(pass.err.begin(), pass.err.end(), card),
                                                     std::sregex_iterator())),
              listed.size())
        << pass.err;

    // One push per deal, sent by the program's pass alone.
    const std::vector<ReceivedPush> received = pushes.received();
    ASSERT_GE(received.size(), bindingPushes);
    std::multiset<std::string> pushed;
    for (std::size_t i = bindingPushes; i < received.size(); ++i) {
        EXPECT_EQ(received[i].key, "FRESHKEY");
        EXPECT_EQ(received[i].title, "纸尿裤 有新的优惠信息");
        pushed.insert(received[i].text.substr(0, received[i].text.find('\r')));
    }
    EXPECT_EQ(pushed, listed);
}

} // namespace
} // namespace tessaro::test::embedded_service_test
