// tessaro-cli against a hostile loopback site and against files it cannot
// use: a page of 50,000 entries, a page of bare entry markers, host settings
// that cannot be used, an unreadable extra authority, Config.data in the
// shapes other tools and accidents leave it, and Ctrl+C while files load.
#include "CliReport.h"
#include "TerminalOutput.h"

#include "support/BuiltPrograms.h"
#include "support/HostileSite.h"
#include "support/FileBytes.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace tessaro::test::hostile_site_test {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

std::size_t occurrences(std::string_view text, std::string_view part)
{
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string_view::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

class HostileSiteTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(site.running());
        home = makeTempDir("tessaro-hostile");
        ASSERT_FALSE(home.empty());
        writeBytes(home / "Settings.ini", site.settingsText("BaicaioHost"));
    }

    void servePage(const HostileEntries& entries)
    {
        HostileEntries onThisSite = entries;
        onThisSite.host = site.host();
        site.servePage(hostileResultPage(HostilePageSite::Baicaio, onThisSite));
    }

    std::map<std::string, std::string> environment() const
    {
        return {{"TESSARO_HOME", home.string()}, {"TESSARO_SETTINGS", ""}};
    }

    ChildResult searchBaicaio() const
    {
        return runChild(CliProgram, {"search", "--site", "白菜哦", "尿不湿"}, environment());
    }

    HostileSite site;
    fs::path home;
};

TEST_F(HostileSiteTest, APageOfFiftyThousandEntriesGivesTheCappedDealsInPageOrder)
{
    servePage({.deals = 50'000});
    const ChildResult result = searchBaicaio();
    ASSERT_EQ(result.exitCode, 0) << result.err.substr(0, 2000);
    const std::vector<std::string> found = titles(parse(result));
    ASSERT_EQ(found.size(), 500u);
    // All of one time: the rows keep the page's order.
    for (std::size_t i = 0; i < found.size(); ++i)
        ASSERT_EQ(found[i], hostileDealTitle(i + 1)) << i;
    EXPECT_EQ(site.pageRequests(), 1u);
    EXPECT_EQ(site.pictureRequests(), 500u);
}

// A title that would write the terminal's clipboard and clear the screen:
// the report keeps it exactly, as JSON escapes, and the card line on
// standard error drops the control characters.
TEST_F(HostileSiteTest, ATitleWithControlCharactersReachesTheTerminalAsPlainText)
{
    std::string page = hostileResultPage(HostilePageSite::Baicaio, {.deals = 1, .host = site.host()});
    const std::string plain = hostileDealTitle(1);
    const std::string hostile = "\x1b]52;c;b3duZWQ=\x07" + plain + "\x1b[2J\u009b\x7f";
    const std::size_t at = page.find(plain);
    ASSERT_NE(at, std::string::npos);
    page.replace(at, plain.size(), hostile);
    site.servePage(page);

    const ChildResult result = searchBaicaio();
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(controlCharacters(result.out), "");
    EXPECT_EQ(controlCharacters(result.err), "");
    EXPECT_EQ(titles(parse(result)), std::vector<std::string>{hostile});
    EXPECT_NE(result.err.find(": ]52;c;b3duZWQ=" + plain + "[2J | "), std::string::npos) << result.err;
}

TEST_F(HostileSiteTest, BareEntryMarkersMakeNoRowNoCardAndNoRequest)
{
    servePage({.emptyMarkers = 100'000, .deals = 2});
    const ChildResult result = searchBaicaio();
    ASSERT_EQ(result.exitCode, 0) << result.err.substr(0, 2000);
    const Json report = parse(result);
    EXPECT_EQ(titles(report), (std::vector<std::string>{hostileDealTitle(1), hostileDealTitle(2)}));
    EXPECT_EQ(report["status"], "搜索完毕，共找到2条信息");
    EXPECT_EQ(occurrences(result.err, "\ncard "), 2u) << result.err.substr(0, 2000);
    EXPECT_EQ(site.pictureRequests(), 2u);
}

class UnusableHostSetting : public HostileSiteTest, public testing::WithParamInterface<std::size_t> {};

TEST_P(UnusableHostSetting, IsNamedAtStartAndItsSiteIsNotContacted)
{
    servePage({.deals = 3});
    const std::string value = unusableHostValues(site.host()).at(GetParam());
    writeBytes(home / "Settings.ini", "[Settings]\nBaicaioHost=" + value + "\n");

    const ChildResult result = searchBaicaio();
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(occurrences(result.err, "BaicaioHost"), 1u) << result.err;
    const Json report = parse(result);
    EXPECT_EQ(report["rows"].size(), 0u);
    EXPECT_EQ(report["status"], "搜索完毕，共找到0条信息（白菜哦搜索失败）");
    EXPECT_EQ(report["sites"][0]["failure"], "701 解析URL地址失败!");
    EXPECT_EQ(site.server().requestCount(), 0u) << value;
}

INSTANTIATE_TEST_SUITE_P(Values, UnusableHostSetting,
                         testing::Range(std::size_t{0}, unusableHostValues("127.0.0.1:1").size()));

TEST_F(HostileSiteTest, AnUnreadableAuthorityIsNamedAtStart)
{
    servePage({.deals = 1});
    writeBytes(home / "Settings.ini", site.settingsText("BaicaioHost") + "TlsCaFile=" + home.string() + "\n");
    const ChildResult result = searchBaicaio();
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_NE(result.err.find("TlsCaFile"), std::string::npos) << result.err;
    // Plain http needs no authority; the search goes on.
    EXPECT_EQ(titles(parse(result)).size(), 1u);
}

TEST_F(HostileSiteTest, ASettingsFileWithAByteOrderMarkIsRead)
{
    servePage({.deals = 1});
    writeBytes(home / "Settings.ini", "\xEF\xBB\xBF" + site.settingsText("BaicaioHost"));
    const ChildResult result = searchBaicaio();
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(titles(parse(result)), std::vector<std::string>{hostileDealTitle(1)});
}

struct ConfigCase {
    const char* name;
    std::string bytes;
};

class UnreadableConfigData : public HostileSiteTest, public testing::WithParamInterface<ConfigCase> {};

TEST_P(UnreadableConfigData, IsAFirstStartSaidOnceAndTheFileIsKept)
{
    servePage({.deals = 2});
    writeBytes(home / "Config.data", GetParam().bytes);

    const ChildResult first = searchBaicaio();
    ASSERT_EQ(first.exitCode, 0) << first.err;
    // Every platform ticked, as on a first start: the deals at 京东 pass.
    EXPECT_EQ(titles(parse(first)).size(), 2u);
    EXPECT_EQ(occurrences(first.err, "Config.data.unreadable"), 1u) << first.err;
    EXPECT_EQ(readBytes(home / "Config.data.unreadable"), GetParam().bytes);

    const ChildResult second = searchBaicaio();
    ASSERT_EQ(second.exitCode, 0) << second.err;
    EXPECT_EQ(titles(parse(second)).size(), 2u);
    EXPECT_EQ(second.err.find("Config.data"), std::string::npos) << second.err;
}

INSTANTIATE_TEST_SUITE_P(Shapes, UnreadableConfigData,
                         testing::Values(ConfigCase{"Empty", ""}, ConfigCase{"Garbage", "\x01\xfe\xff garbage\n"},
                                         ConfigCase{"NoSection", "选择框京东=真\r\n"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(HostileSiteTest, AConfigDataWrittenAsUtf8WithCarriageReturnsIsRead)
{
    servePage({.deals = 2});
    // Only 京东 among the platforms: unless the file is read, no platform is
    // ticked and every deal is dropped; a first start would say so.
    const std::string bytes = "\xEF\xBB\xBF[Set]\r选择框淘宝=假\r选择框京东=真\r选择框拼多多=假\r选择框天猫超市=假\r"
                              "选择框其它=假\r";
    writeBytes(home / "Config.data", bytes);
    const ChildResult result = searchBaicaio();
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(titles(parse(result)).size(), 2u);
    EXPECT_EQ(result.err.find("Config.data"), std::string::npos) << result.err;
    EXPECT_EQ(readBytes(home / "Config.data"), bytes);
}

TEST_F(HostileSiteTest, InterruptWhileTheSettingsLoadEndsWithAReport)
{
    servePage({.deals = 1});
    // Settings.ini as a pipe: the program waits in its settings until the
    // test writes them.
    const fs::path pipe = home / "Settings.fifo";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    std::map<std::string, std::string> env = environment();
    env["TESSARO_SETTINGS"] = pipe.string();
    ChildProcess process(CliProgram, {"search", "--site", "白菜哦", "尿不湿"}, env);
    ASSERT_TRUE(process.started());

    // Opening the writing end succeeds once the program has opened the other.
    int fd = -1;
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while ((fd = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK)) < 0 && errno == ENXIO
           && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(5ms);
    ASSERT_GE(fd, 0) << "the program never opened its settings";
    process.sendSignal(SIGINT);
    const std::string text = site.settingsText("BaicaioHost");
    EXPECT_EQ(::write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    ::close(fd);

    const ChildResult result = process.wait();
    EXPECT_EQ(result.exitCode, 130) << result.err;
    EXPECT_TRUE(parse(result).contains("rows"));
}

} // namespace
} // namespace tessaro::test::hostile_site_test
