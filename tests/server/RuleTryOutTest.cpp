/*
 * Tries rules against deals stored in a running service. The fixture stores one deal from ten days
 * back and five from a day back. Each test builds a rule row and runs it through
 * tryRuleOnPastDeals, with a client whose settings point at the service. Helpers reduce the result
 * to taken titles and to "test name + title" strings, so whole lists can be compared at once. The
 * cases cover which test each deal fails, the text shown for price failures, the day window, bad
 * day counts and an unreachable service.
 */
#include "monitor/RuleTryOut.h"

#include "server/RunningService.h"
#include "client/ServiceClient.h"

#include <gtest/gtest.h>

#include <chrono>
#include <httplib.h>

namespace tessaro::server::rule_try_out_test {
namespace {

// Links are built from id, so each deal gets its own deal and shop links.
monitor::FeedDeal pastDeal(std::string title, std::string price, std::string shop, std::string site, std::string id)
{
    monitor::FeedDeal d;
    d.title = std::move(title);
    d.dealLink = "https://deals.example/" + id;
    d.priceText = std::move(price);
    d.shopText = std::move(shop);
    d.siteText = std::move(site);
    d.directLink = "https://shop.example/" + id;
    return d;
}

// Store times are milliseconds since the epoch on the system clock, matching the Day and Hour
// constants below.
StoreTime nowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

class RuleTryOutTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(service.running());
        // 24 * 60 * 60 * 1000 = 86,400,000 ms.
        constexpr StoreTime Day = 24LL * 60 * 60 * 1000;
        // Stored ten days back: outside the default 7-day window, inside a 30-day one.
        ASSERT_TRUE(service.store().addDeals({pastDeal("苹果 15 旧款", "3999", "京东自营", "什么值得买", "old")},
                                             nowMs() - 10 * Day));
        ASSERT_TRUE(service.store().addDeals({pastDeal("苹果 15 手机", "4999", "京东自营", "什么值得买", "1"),
                                              pastDeal("苹果 15 手机壳", "19.9", "天猫旗舰店", "什么值得买", "2"),
                                              pastDeal("苹果 15 二手", "3000", "拼多多", "慢慢买", "3"),
                                              pastDeal("苹果 15 翻新", "2500", "京东自营", "慢慢买", "4"),
                                              pastDeal("华为 Mate 60", "5999", "京东自营", "什么值得买", "5")},
                                             nowMs() - Day));
    }

    // cells follow the column order noted in the first test. A "1" is put in front for the number
    // column, and ticked becomes the row's first field.
    monitor::RuleTryOut tryOut(std::vector<std::string> cells, int days = 7, int ticked = 1)
    {
        client::ServiceClient client(service.clientSettings());
        cells.insert(cells.begin(), "1"); // the list's number column
        return monitor::tryRuleOnPastDeals(client, controls::ReportRow{ticked, std::move(cells)}, days);
    }

    test::RunningService service;
};

std::vector<std::string> titles(const std::vector<monitor::FeedDeal>& deals)
{
    std::vector<std::string> result;
    for (const monitor::FeedDeal& deal : deals)
        result.push_back(deal.title);
    return result;
}

std::vector<std::string> reasons(const std::vector<monitor::RuleTryOut::Failed>& failed)
{
    std::vector<std::string> result;
    for (const monitor::RuleTryOut::Failed& f : failed)
        result.push_back(std::string(monitor::ruleTestName(f.test)) + " " + f.deal.title);
    return result;
}

TEST_F(RuleTryOutTest, ShowsTheDealsARuleTakesAndTheFirstTestEachOtherFailed)
{
    struct Case {
        std::vector<std::string> rule; // words, filter, lowest, highest, sites, shops, push
        std::vector<std::string> taken;
        std::vector<std::string> failed;
    };
    const std::string AllSites = "什么值得买 慢慢买";
    const std::string AllShops = "京东 淘宝 拼多多 其它";
    // Only deals whose title holds the word are listed, so 华为 never appears. A deal is listed
    // under its first failed test only. In the fourth case 苹果 15 二手 fails both site and shop and
    // is listed under the shop test (平台), while 翻新 passes the shop and fails the site. In the
    // third case 2500 and 19.9 fall below 2800, and 4999 is above 4000.
    const Case cases[] = {
        {{"苹果 15", "", "", "", AllSites, AllShops, "电脑端提醒"},
         {"苹果 15 翻新", "苹果 15 二手", "苹果 15 手机壳", "苹果 15 手机"},
         {}},
        {{"苹果 15", "壳", "", "", AllSites, AllShops, "电脑端提醒"},
         {"苹果 15 翻新", "苹果 15 二手", "苹果 15 手机"},
         {"过滤词 苹果 15 手机壳"}},
        {{"苹果 15", "", "2800", "4000", AllSites, AllShops, "电脑端提醒"},
         {"苹果 15 二手"},
         {"最低价 苹果 15 翻新", "最低价 苹果 15 手机壳", "最高价 苹果 15 手机"}},
        {{"苹果", "", "", "", "什么值得买", "京东", "电脑端提醒"},
         {"苹果 15 手机"},
         {"网站 苹果 15 翻新", "平台 苹果 15 二手", "平台 苹果 15 手机壳"}},
        {{"三星", "", "", "", AllSites, AllShops, "电脑端提醒"}, {}, {}},
    };
    for (const Case& c : cases) {
        const monitor::RuleTryOut tried = tryOut(c.rule);
        ASSERT_TRUE(tried.fetched) << tried.problem;
        // The deal seen ten days ago is not among the last seven days'.
        EXPECT_EQ(tried.dealsTried, 5) << c.rule[0];
        EXPECT_EQ(titles(tried.taken), c.taken) << c.rule[0] << " / " << c.rule[1];
        EXPECT_EQ(reasons(tried.failed), c.failed) << c.rule[0] << " / " << c.rule[1];
    }
}

// A failed price test shows the price as read and the bound it failed, in
// the window's text as in the try-out itself.
TEST_F(RuleTryOutTest, APriceTestShowsThePriceAsRead)
{
    constexpr StoreTime Hour = 60LL * 60 * 1000;
    // Stored an hour back, these raise the 7-day window to 5 + 4 = 9 deals.
    ASSERT_TRUE(service.store().addDeals({pastDeal("耳机 A", "¥49.9", "京东自营", "什么值得买", "e1"),
                                          pastDeal("耳机 B", "券后¥89.9", "京东自营", "什么值得买", "e2"),
                                          pastDeal("耳机 C", "¥129", "京东自营", "什么值得买", "e3"),
                                          pastDeal("耳机 D", "到手价：５元", "京东自营", "什么值得买", "e4")},
                                         nowMs() - Hour));
    const monitor::RuleTryOut tried = tryOut({"耳机", "", "10", "100", "什么值得买", "京东", "电脑端提醒"});
    ASSERT_TRUE(tried.fetched) << tried.problem;
    // 耳机 D's full-width price reads as 5 and fails the lower bound of 10. 耳机 C at 129 fails the
    // upper bound of 100.
    EXPECT_EQ(monitor::tryOutText(tried, 7),
              "过去 7 天的 9 条优惠信息中：\n\n"
              "会提醒 2 条：\n  耳机 B  券后¥89.9\n  耳机 A  ¥49.9\n\n"
              "含关键词但未通过 2 条：\n"
              "  [最低价] 耳机 D  到手价：５元 → 5 < 10\n"
              "  [最高价] 耳机 C  ¥129 → 129 > 100\n");
}

TEST_F(RuleTryOutTest, AnUntickedRuleIsTriedAsIfTickedAndDaysReachFurtherBack)
{
    // 30 days reaches the ten-day-old deal, so 6 are tried. A ticked value of 0 still takes the
    // deal.
    const monitor::RuleTryOut tried = tryOut({"旧款", "", "", "", "什么值得买", "京东", "电脑端提醒"}, 30, 0);
    ASSERT_TRUE(tried.fetched);
    EXPECT_EQ(tried.dealsTried, 6);
    EXPECT_EQ(titles(tried.taken), std::vector<std::string>{"苹果 15 旧款"});
}

TEST_F(RuleTryOutTest, BadDaysAreRefusedAndAServiceWithoutPastDealsSaysSo)
{
    httplib::Client http("127.0.0.1", service.port());
    // 0 and 91 are refused as out of range, and "x" and "7x" as not whole numbers.
    for (const char* days : {"0", "91", "x", "7x"}) {
        const auto reply = http.Get(std::string("/v1/deals?days=") + days);
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->status, 400) << days;
    }
    // Only the scheme, host and port of the feed address are kept, and the days query goes on
    // /v1/deals.
    EXPECT_EQ(monitor::pastDealsAddress("http://127.0.0.1:8780/corvella/hqxsj.php", 3),
              "http://127.0.0.1:8780/v1/deals?days=3");
    EXPECT_EQ(monitor::pastDealsAddress("not an address", 3), "");

    // Both hosts point at port 1 on loopback, where the test expects nothing to listen.
    client::ServiceClient nowhere(
        settings::Settings::parse("[Settings]\nServiceHost=http://127.0.0.1:1\nBackupHost=http://127.0.0.1:1\n"));
    const monitor::RuleTryOut tried = monitor::tryRuleOnPastDeals(nowhere, controls::ReportRow{1, {"1", "苹果"}}, 7);
    EXPECT_FALSE(tried.fetched);
    EXPECT_FALSE(tried.problem.empty());
}

} // namespace
} // namespace tessaro::server::rule_try_out_test
