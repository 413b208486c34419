// tessaro-cli history: an item's prices from the data directory's own
// service, and the answers without a service or without a link.
#include "server/store/StoreLocation.h"
#include "support/BuiltPrograms.h"
#include "support/ChildProcess.h"
#include "support/LoopbackServer.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace tessaro::test::history_command_test {
namespace {

// Builds one stored deal in which only the direct link, price text and site name vary; the deal
// link is derived from the site, so entries from different sites get different deal links, and
// title and shop text are the same for every entry.
monitor::FeedDeal deal(const std::string& link, const std::string& price, const std::string& site)
{
    monitor::FeedDeal entry;
    entry.title = "苹果 15";
    entry.dealLink = "https://deal.test/" + site;
    entry.priceText = price;
    entry.shopText = "京东";
    entry.siteText = site;
    entry.directLink = link;
    return entry;
}

class HistoryCommandTest : public testing::Test {
protected:
    void SetUp() override
    {
        home = makeTempDir("tessaro-cli-history");
        // No ServiceHost: the data directory's own service answers. No deal
        // site is reachable.
        std::ofstream settings(home / "Settings.ini");
        settings << "[Settings]\n";
        // Each listed host key is set to port 1 on loopback, where nothing is served, so a search
        // or link follow cannot reach any real site.
        for (const char* site : {"ShenmezhidemaiHost", "BaicaioHost", "MeidebiHost", "ManmanbuyHost", "ZhizhizhiHost",
                                 "JuchaozhiHost", "SuggestionHost"})
            settings << site << "=http://127.0.0.1:1\n";
    }

    // TZ is UTC so that the child prints its times in UTC, which matches the gmtime_r formatting
    // in the test. An empty TESSARO_SETTINGS leaves the CLI to use the Settings.ini in
    // TESSARO_HOME.
    std::map<std::string, std::string> environment() const
    {
        return {{"TESSARO_HOME", home.string()}, {"TESSARO_SETTINGS", ""}, {"TZ", "UTC"}};
    }

    std::filesystem::path home;
};

TEST_F(HistoryCommandTest, PrintsTheItemsPricesOldestFirstAndTheLowest)
{
    // Times within the last 90 days, on whole minutes.
    const std::int64_t now =
        std::chrono::duration_cast<std::chrono::minutes>(std::chrono::system_clock::now().time_since_epoch()).count()
        * 60'000;
    // One day in milliseconds, which is 86,400,000.
    const std::int64_t day = 24LL * 60 * 60 * 1000;
    // Three days and one day back, both inside the 90-day window. Because now is cut to a whole
    // minute, printing at minute precision loses nothing, so the expected lines match exactly.
    const std::int64_t first = now - 3 * day;
    const std::int64_t second = now - day;
    {
        // An empty first argument with home opens the store kept in the data directory. The block
        // ends the store object's life before the CLI child opens the same directory.
        auto opened = server::openServiceStore("", home);
        ASSERT_TRUE(opened) << opened.error();
        server::ServiceStore& store = *opened.value();
        // The first two deals name the same item through a desktop link and a mobile link and must
        // print under one key. The third is a different item, and its lower price must not count
        // as the lowest.
        ASSERT_TRUE(store.addDeals({deal("https://item.jd.com/100.html", "99元", "什么值得买")}, first));
        ASSERT_TRUE(store.addDeals({deal("https://item.m.jd.com/product/100.html", "89.5", "慢慢买")}, second));
        ASSERT_TRUE(store.addDeals({deal("https://item.jd.com/200.html", "1", "慢慢买")}, second));
    }
    // Formats a millisecond time as "YYYY-MM-DD HH:MM" in UTC. strftime returns the number of
    // characters written, and that count is used as the string length.
    const auto minute = [](std::int64_t ms) {
        const std::time_t seconds = static_cast<std::time_t>(ms / 1000);
        std::tm utc{};
        gmtime_r(&seconds, &utc);
        char text[32];
        return std::string(text, std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &utc));
    };

    // The query string "?from=x" is not part of the item, so this link finds the stored deals. The
    // "99元" text prints as 99, each line is time, price and site separated by two spaces, and 89.5
    // is the lowest.
    const ChildResult result = runChild(CliProgram, {"history", "https://item.jd.com/100.html?from=x"}, environment());
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, "jd:100\n" + minute(first) + "  99  什么值得买\n" + minute(second)
                              + "  89.5  慢慢买\nlowest in 90 days: 89.5\n");

    // No price known: said, and the command did not do what it was asked.
    const ChildResult unseen = runChild(CliProgram, {"history", "https://go.example/x"}, environment());
    // Exit status 1 marks that no price was found, even though the output still names the link and
    // says none.
    EXPECT_EQ(unseen.exitCode, 1) << unseen.err;
    EXPECT_EQ(unseen.out, "https://go.example/x\nno prices seen\nlowest in 90 days: none\n");
}

// A deal site's link is followed to the shop's link as a card's direct link
// is; a deal stored without a shop link is found under its deal link.
TEST_F(HistoryCommandTest, FollowsADealSitesLinkToTheShopsItem)
{
    LoopbackServer pages;
    ASSERT_TRUE(pages.running());
    // Each page names a shop link in an rdsurl script variable, the way a deal site's redirect
    // page does.
    pages.reply("/zzz/go/7", 200, "<script>var rdsurl='https://item.jd.com/100.html';</script>");
    pages.reply("/zzz/go/8", 200, "<script>var rdsurl='https://item.jd.com/300.html';</script>");
    // The appended stems let the CLI recognise links whose paths start with /zzz/ or /mmb/ as
    // deal-site links that it must follow.
    std::ofstream(home / "Settings.ini", std::ios::app)
        << "SiteDomainStems=白菜哦=/bco/,慢慢买=/mmb/,值值值=/zzz/,聚超值=/jcz/,什么值得买=/smzdm/\n";
    const std::int64_t now =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    // With an empty direct link, this deal can only be found under its deal link, the /zzz/go/8
    // page.
    monitor::FeedDeal withoutShopLink = deal("", "75", "值值值");
    withoutShopLink.dealLink = pages.url("/zzz/go/8");
    {
        auto opened = server::openServiceStore("", home);
        ASSERT_TRUE(opened) << opened.error();
        // Both deals are stored one minute before now, well inside the 90-day window.
        ASSERT_TRUE(opened.value()->addDeals({deal("https://item.jd.com/100.html", "99", "值值值"), withoutShopLink},
                                             now - 60'000));
    }

    struct Case {
        std::string link;
        std::string item;
    };
    // Each case gives the link passed to the CLI and the key expected on the first output line.
    for (const Case& c : std::vector<Case>{
             // The site's page names the shop's link.
             {pages.url("/zzz/go/7"), "jd:100"},
             // The link itself names it.
             {"http://127.0.0.1:1/mmb/r?tourl=https://item.m.jd.com/product/100.html", "jd:100"},
             // The shop's item has no price; the deal link has.
             {pages.url("/zzz/go/8"), pages.url("/zzz/go/8")},
         }) {
        const ChildResult result = runChild(CliProgram, {"history", c.link}, environment());
        EXPECT_EQ(result.exitCode, 0) << c.link << "\n" << result.err;
        EXPECT_TRUE(result.out.starts_with(c.item + "\n")) << c.link << "\n" << result.out;
        EXPECT_EQ(result.out.find("no prices seen"), std::string::npos) << c.link;
    }
}

TEST_F(HistoryCommandTest, TellsAnUnreachableServiceAndBadUsage)
{
    // Once ServiceHost is set, the CLI uses that service instead of the data directory's own
    // store. Both it and BackupHost are unreachable, so the command fails with exit 1, prints
    // nothing on standard output and explains on standard error.
    std::ofstream(home / "Settings.ini", std::ios::app)
        << "ServiceHost=http://127.0.0.1:1\n"
        << "BackupHost=http://127.0.0.1:1\n";
    const ChildResult unreachable = runChild(CliProgram, {"history", "https://item.jd.com/1.html"}, environment());
    EXPECT_EQ(unreachable.exitCode, 1);
    EXPECT_EQ(unreachable.out, "");
    EXPECT_NE(unreachable.err.find("tessaro-cli history: the service could not be reached"), std::string::npos)
        << unreachable.err;

    // A missing link, two links and an unknown option (--days) are each usage errors, with exit
    // status 2.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"history"}, {"history", "a", "b"}, {"history", "--days", "3", "a"}}) {
        const ChildResult refused = runChild(CliProgram, args, environment());
        EXPECT_EQ(refused.exitCode, 2) << args.size();
        EXPECT_NE(refused.err.find("tessaro-cli history: "), std::string::npos) << refused.err;
    }
    const ChildResult help = runChild(CliProgram, {"history", "--help"}, environment());
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.out.starts_with("Usage: tessaro-cli history LINK\n")) << help.out;
    // The top-level help lists history among the commands.
    EXPECT_NE(runChild(CliProgram, {"--help"}).out.find("  history   "), std::string::npos);
}

} // namespace
} // namespace tessaro::test::history_command_test
