// 聚超值's own rules: the fields of each entry (the description for the card
// only), the UTF-8 search over https, and the price filter before the
// platform filter. What every scraper promises is in ScraperContractTest.
#include "ScraperTestKit.h"

#include "controls/MainWindowControls.h"
#include "search/SiteId.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace tessaro::search::juchaozhi_scraper_test {
namespace {

using kit::Criteria;

class JuchaozhiScraperTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(site.running());
        kit::applyCriteria(controls, Criteria{});
    }

    void runScraper() { site.run(controls, sink); }

    std::vector<std::string> pictureRequests() const
    {
        std::vector<std::string> paths;
        for (const std::string& target : site.log())
            if (target.starts_with("/pic/"))
                paths.push_back(target);
        return paths;
    }

    kit::RecordingControls controls;
    kit::RecordingSink sink;
    kit::ServedSite site{SiteId::Juchaozhi};
};

// Every entry of the fixture, the last piece included, with the fields the
// site's rules give it. The description is for the card only.
TEST_F(JuchaozhiScraperTest, CutsTheFieldsOfEveryEntry)
{
    runScraper();

    struct Expected {
        const char* id;
        const char* title;
        const char* priceText;
        const char* description;
        const char* platformText;
        std::int64_t updateTime;
    };
    const Expected expected[] = {
        {"3001", "飞鹤 星飞帆 幼儿奶粉 3段 700g", "¥189包邮", "京东自营，叠加满199减20后到手189元。", "京东 聚超值",
         1683858600},
        // The shop name follows markup inside its link; a full-width blank goes too.
        {"3002", "美赞臣 蓝臻 奶粉 400g", "¥49.9", "猫超会员价，两件再打9折。", "天猫超市 聚超值", 1683807300},
        {"3003", "爱他美 卓萃 奶粉 整箱", "¥1299", "整箱6罐，折合216元/罐。", "京东 聚超值", 1683712800},
        {"3004", "奶粉 试用装 3袋", "¥9.9", "百亿补贴专享。", "拼多多 聚超值", 1683601860},
        // No price, description, time or shop in the page: empty fields, the site's suffix alone.
        {"3005", "奶粉罐 密封 收纳", "", "", " 聚超值", 0},
    };

    const std::vector<kit::HandedOver> deals = sink.handedOver();
    ASSERT_EQ(deals.size(), std::size(expected));
    for (std::size_t i = 0; i < deals.size(); ++i) {
        const Expected& want = expected[i];
        const DealItem& deal = deals[i].deal;
        SCOPED_TRACE(want.id);
        const std::string link = "https://" + site.servers().host() + "/deal/" + want.id + ".html";
        EXPECT_EQ(deal.title, want.title);
        EXPECT_EQ(deal.priceText, want.priceText);
        EXPECT_EQ(deal.description, want.description);
        EXPECT_TRUE(deals[i].descriptionOnCardOnly);
        EXPECT_EQ(deal.platformText, want.platformText);
        EXPECT_EQ(deal.dealLink, link);
        EXPECT_EQ(deal.directLink, link);
        EXPECT_EQ(deal.pictureUrl, "https://" + site.servers().host() + "/pic/j" + want.id + ".jpg");
        EXPECT_EQ(deal.pictureBytes, "tls:j" + std::string(want.id) + ".jpg");
        EXPECT_EQ(deal.updateTime, want.updateTime);
        EXPECT_EQ(deal.couponUrl, (std::array<std::string, 4>{}));
        EXPECT_EQ(deal.couponText, (std::array<std::string, 4>{}));
    }
}

TEST_F(JuchaozhiScraperTest, SearchesOverHttpsWithTheKeywordInUtf8Bytes)
{
    kit::applyCriteria(controls, Criteria{.keyword = "奶粉 a"});
    runScraper();

    const std::vector<test::RecordedRequest> requests = site.servers().tls().requests();
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests.front().method, "GET");
    EXPECT_EQ(requests.front().target,
              "/index_search.jsp/index_search.jsp?pageSize=20&section=0&q=%E5%A5%B6%E7%B2%89+%61");
}

// The price filter runs first: a deal it drops never has its platform looked
// at. The price boxes are read afresh for each deal, and an empty lower bound
// is written back as "0" the first time a deal reaches the price filter.
TEST_F(JuchaozhiScraperTest, FiltersByPriceBeforePlatform)
{
    kit::applyCriteria(
        controls,
        Criteria{.ticked = kit::allBut(controls::PinduoduoBox), .filterPrice = true, .lower = "", .upper = "1000"});
    controls.clearLog();
    runScraper();

    const std::vector<std::string> price = {controls::PriceSwitch, controls::LowerPriceBox, controls::UpperPriceBox};
    std::vector<std::string> expected = {controls::KeywordBox};
    const auto add = [&](std::vector<std::string> part) { expected.insert(expected.end(), part.begin(), part.end()); };
    const std::string lowerSetToZero = std::string(controls::LowerPriceBox) + "=0";
    add({controls::PriceSwitch, controls::LowerPriceBox, lowerSetToZero, controls::UpperPriceBox,
         controls::JdBox});                        // 3001 kept
    add(price), add({controls::TaobaoBox});        // 3002 kept: 天猫 with 淘宝 ticked
    add(price);                                    // 3003 dropped by price
    add(price), add({controls::PinduoduoBox});     // 3004 dropped by platform
    add(price), add({controls::OtherPlatformBox}); // 3005 kept
    EXPECT_EQ(controls.log(), expected);
    EXPECT_EQ(controls.quiet().text(controls::LowerPriceBox), "0");
    EXPECT_EQ(sink.titles(), (std::vector<std::string>{"飞鹤 星飞帆 幼儿奶粉 3段 700g", "美赞臣 蓝臻 奶粉 400g",
                                                       "奶粉罐 密封 收纳"}));
    EXPECT_EQ(pictureRequests(), (std::vector<std::string>{"/pic/j3001.jpg", "/pic/j3002.jpg", "/pic/j3005.jpg"}));
}

} // namespace
} // namespace tessaro::search::juchaozhi_scraper_test
