// tessaro-cli resolve and convert end to end, against a loopback copy of our
// service and a fake probe program.
#include "support/BuiltPrograms.h"
#include "support/ChildProcess.h"
#include "support/LoopbackServer.h"
#include "support/ServiceFake.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace tessaro::test::link_command_test {
namespace {

// Each test gets a fake service, a fake probe script and settings in a fresh data directory, all
// passed to the CLI through environment variables.
class LinkCommandTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(service.running());
        home = makeTempDir("tessaro-cli-links");
        probe = home / "fake-probe";
        // The fake probe prints an item URL that embeds its first argument, so the output shows
        // which link was handed to the probe.
        std::ofstream(probe) << "#!/bin/sh\nprintf 'https://item.taobao.com/item.htm?probed=%s\\n' \"$1\"\n";
        // owner_all includes the execute bit that running the script needs.
        std::filesystem::permissions(probe, std::filesystem::perms::owner_all);
        writeSettings(service.baseUrl());
    }

    void writeSettings(const std::string& serviceHost) const
    {
        std::ofstream(home / "Settings.ini")
            << "[Settings]\nServiceHost=" << serviceHost
            << "\nBackupHost=http://127.0.0.1:1\n"
               "SiteDomainStems=白菜哦=/bco/,慢慢买=/mmb/,值值值=/zzz/,聚超值=/jcz/,什么值得买=/smzdm/\n"
               "TaobaoItemPageBase=https://item.shop.test\n";
    }

    ChildResult run(const std::vector<std::string>& args) const
    {
        return runChild(
            CliProgram, args,
            {{"TESSARO_HOME", home.string()}, {"TESSARO_SETTINGS", ""}, {"TESSARO_PROBE", probe.string()}});
    }

    // The fake answers conversion requests on /conv. The last test's target shows the path used
    // when discovery names nothing.
    ServiceFake service{{.conversion = "/conv"}};
    std::filesystem::path home;
    std::filesystem::path probe;
};

TEST_F(LinkCommandTest, ResolvePrintsTheShopAddress)
{
    // This link matches the /mmb/ stem and carries an itemid, so it resolves by rule without the
    // probe.
    const ChildResult byRule = run({"resolve", "http://127.0.0.1:1/mmb/r?itemid=42"});
    EXPECT_EQ(byRule.exitCode, 0) << byRule.err;
    EXPECT_EQ(byRule.out, "https://item.shop.test/item.htm?id=42\n");

    // This link matches no stem, so the probe resolves it. Resolving must not create Config.data
    // in the data directory.
    const ChildResult byProbe = run({"resolve", "--", "https://other.test/go?a=1"});
    EXPECT_EQ(byProbe.exitCode, 0) << byProbe.err;
    EXPECT_EQ(byProbe.out, "https://item.taobao.com/item.htm?probed=https://other.test/go?a=1\n");
    EXPECT_FALSE(std::filesystem::exists(home / "Config.data"));
}

// The address a page led the hidden browser to is outside text as well.
TEST_F(LinkCommandTest, ResolvePrintsTheBrowsersAddressWithoutControlCharacters)
{
    // The script prints an item URL followed by escape sequences, BEL and the two bytes of U+009B.
    // Only the printable characters may reach standard output.
    std::ofstream(probe)
        << "#!/bin/sh\nprintf 'https://item.taobao.com/item.htm?id=1\\033]52;c;eA==\\007\\033[2J\\302\\233\\n'\n";
    const ChildResult result = run({"resolve", "--", "https://other.test/go?a=1"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, "https://item.taobao.com/item.htm?id=1]52;c;eA==[2J\n");
}

// The real hidden browser, started by tessaro-cli without a display,
// follows a page's script to a shop address.
TEST_F(LinkCommandTest, ResolveFollowsAScriptRedirectThroughTheHiddenBrowser)
{
    if (!DesktopBuilt)
        GTEST_SKIP() << "tessaro-probe is built only with the desktop program";
    LoopbackServer pages;
    ASSERT_TRUE(pages.running());
    pages.reply("/go/123", 200, "<html><body><script>location.href = '/hop';</script></body></html>");
    pages.reply("/hop", 200, "<html><body><script>location.href = '/shop/item?id=123';</script></body></html>");
    pages.reply("/shop/item", 200, "<html><body>the shop</body></html>");
    // ShopDomainStems marks the loopback /shop path as a shop address, so following stops there
    // after two script hops.
    std::ofstream(home / "Settings.ini", std::ios::app)
        << "ShopDomainStems=127.0.0.1:" << pages.port() << "/shop\nProbeTimeLimit=20000\n";

    // All display variables are empty, so the probe has to run without a window system.
    const ChildResult result =
        runChild(CliProgram, {"resolve", pages.url("/go/123")},
                 {{"TESSARO_HOME", home.string()},
                  {"TESSARO_SETTINGS", ""},
                  {"TESSARO_PROBE", ProbeProgram},
                  {"DISPLAY", ""},
                  {"WAYLAND_DISPLAY", ""},
                  {"QT_QPA_PLATFORM", ""}});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, pages.url("/shop/item?id=123") + "\n") << result.err;
}

TEST_F(LinkCommandTest, ResolveWithoutTheProbeLeavesTheLinkAndSaysWhy)
{
    // With no probe program, resolve still exits 0: it prints the link unchanged and says why on
    // standard error.
    const ChildResult result = runChild(
        CliProgram, {"resolve", "https://other.test/go"},
        {{"TESSARO_HOME", home.string()}, {"TESSARO_SETTINGS", ""}, {"TESSARO_PROBE", (home / "absent").string()}});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.out, "https://other.test/go\n");
    EXPECT_NE(result.err.find("tessaro-probe was not found"), std::string::npos) << result.err;
}

TEST_F(LinkCommandTest, ConvertPrintsTheConvertedLinkAndThePassword)
{
    // The url element becomes the first output line and the tkl element the second.
    service.setConversionReply("<url>https://s.click.test/abc</url><tkl>￥口令XY￥</tkl>");

    const ChildResult result = run({"convert", "--platform", "京东", "http://127.0.0.1:1/bco/p/5"});

    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, "https://s.click.test/abc\n￥口令XY￥\n");
    // Both url and url2 carry the percent-encoded link as given, because a /bco/ link needs no
    // resolving. pt is 2 for this platform and 1 for 天猫超市 in the next test.
    EXPECT_EQ(service.lastRequest().target,
              "/conv?url=http%3A%2F%2F127.0.0.1%3A1%2Fbco%2Fp%2F5&url2=http%3A%2F%2F127.0.0.1%3A1%2Fbco%2Fp%2F5&pt=2");
}

TEST_F(LinkCommandTest, ConvertPrintsWhatTheServiceSaidWithoutControlCharacters)
{
    service.setConversionReply("<url>https://s.click.test/a\x1b]52;c;eA==\x07"
                               "b</url><tkl>￥\u009b2J口令\x1b[2J￥</tkl>");
    const ChildResult result = run({"convert", "--platform", "京东", "http://127.0.0.1:1/bco/p/5"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, "https://s.click.test/a]52;c;eA==b\n￥2J口令[2J￥\n");
}

TEST_F(LinkCommandTest, ConvertSendsTheResolvedLinkFirst)
{
    // Discovery names nothing: the conversion goes to the service's own
    // fallback address.
    service.setDiscoveryReply("");
    service.setConversionReply("<tkl>P</tkl>");

    // The fake probe resolves the link. The request carries that result as url and the original
    // link as url2, and goes to the fallback path.
    const ChildResult result = run({"convert", "--platform=天猫超市", "https://other.test/go"});

    EXPECT_EQ(result.exitCode, 0) << result.err;
    // No converted link: the link itself, then the password.
    EXPECT_EQ(result.out, "https://other.test/go\nP\n");
    EXPECT_NE(result.err.find("no converted link"), std::string::npos) << result.err;
    EXPECT_EQ(service.lastRequest().target,
              "/corvella/zlj.php?url=https%3A%2F%2Fitem.taobao.com%2Fitem.htm%3Fprobed%3Dhttps%3A%2F%2Fother.test%2Fgo"
              "&url2=https%3A%2F%2Fother.test%2Fgo&pt=1");
}

TEST_F(LinkCommandTest, ConvertWithTheServiceDownPrintsTheLink)
{
    // With the service down, convert still exits 0 and prints the link and then an empty line
    // where the password would be.
    writeSettings("http://127.0.0.1:1");
    const ChildResult result = run({"convert", "http://127.0.0.1:1/bco/p/6"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, "http://127.0.0.1:1/bco/p/6\n\n");
}

TEST_F(LinkCommandTest, HelpGoesToStandardOutput)
{
    // --help after a link still wins, and its usage goes to standard output.
    for (const std::string command : {"resolve", "convert"}) {
        const ChildResult result = run({command, "x", "--help"});
        EXPECT_EQ(result.exitCode, 0);
        EXPECT_EQ(result.out.rfind("Usage: tessaro-cli " + command, 0), 0u) << result.out;
    }
    const ChildResult overview = run({"--help"});
    EXPECT_NE(overview.out.find("  convert "), std::string::npos);
}

// One bad command line and a part of the message expected on standard error.
struct UsageCase {
    const char* name;
    std::vector<std::string> args;
    std::string message;
};

void PrintTo(const UsageCase& c, std::ostream* os)
{
    *os << c.name;
}

class LinkCommandUsage : public LinkCommandTest, public testing::WithParamInterface<UsageCase> {};

// The service must get no request, because usage errors stop the command before any network call.
TEST_P(LinkCommandUsage, ExitsWithStatusTwo)
{
    const ChildResult result = run(GetParam().args);
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_NE(result.err.find(GetParam().message), std::string::npos) << result.err;
    EXPECT_EQ(service.requestCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    BadUsage, LinkCommandUsage,
    testing::Values(UsageCase{"NoLink", {"resolve"}, "tessaro-cli resolve: no LINK given"},
                    UsageCase{"TwoLinks", {"convert", "a", "b"}, "tessaro-cli convert: one LINK only"},
                    UsageCase{"EmptyLink", {"resolve", ""}, "the LINK is empty"},
                    UsageCase{"UnknownOption", {"resolve", "--platform", "京东", "x"}, "unknown option '--platform'"},
                    UsageCase{"PlatformWithoutValue", {"convert", "x", "--platform"}, "--platform needs a value"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace tessaro::test::link_command_test
