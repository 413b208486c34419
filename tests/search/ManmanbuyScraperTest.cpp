// 慢慢买's own rules: the fields cut from the last uploadEvent call of each
// entry, the GBK search over plain http, and the platform filter before the
// price filter. What every scraper promises is in ScraperContractTest.
#include "ScraperTestKit.h"

#include "controls/MainWindowControls.h"
#include "search/SiteId.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace tessaro::search::manmanbuy_scraper_test {
namespace {

using kit::Criteria;

class ManmanbuyScraperTest : public ::testing::Test {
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
    kit::ServedSite site{SiteId::Manmanbuy};
};

// Every entry of the fixture with the fields the site's rules give it. The
// title, shop and price come from the 1st, 3rd and 6th quoted argument of the
// last uploadEvent call; the page is GBK with a character GB2312 lacks (喆).
TEST_F(ManmanbuyScraperTest, CutsTheFieldsOfEveryEntryButTheLastPiece)
{
    runScraper();

    struct Expected {
        const char* title;
        const char* priceText;
        const char* platformText;
        const char* id;
        std::string pictureUrl;
        const char* pictureBytes;
        std::int64_t updateTime;
    };
    const std::string tls = "https://" + site.servers().host();
    const std::string plain = "http://" + site.servers().httpHost();
    const Expected expected[] = {
        // Six arguments; an earlier one-argument call in the entry does not count; the price keeps its blank.
        {"喆喆 婴儿配方奶粉 3段 800g", "¥ 99.00", "京东 慢慢买", "101", tls + "/pic/m101.jpg", "tls:m101.jpg",
         1683858600},
        // Two arguments: no shop, no price; a picture address with "http" stays as it is.
        {"羊奶粉 成人 高钙 400g", "", "", "102", plain + "/pic/m102.jpg", "plain:m102.jpg", 1683763200},
        {"有机奶粉 旗舰店 900g", "59.00", "淘宝 慢慢买", "103", tls + "/pic/m103.jpg", "tls:m103.jpg", 1683726300},
        {"进口奶粉 整箱 6罐", "1999.00", "京东 慢慢买", "104", tls + "/pic/m104.jpg", "tls:m104.jpg", 1683587100},
        // One argument: not even a title.
        {"", "", "", "105", tls + "/pic/m105.jpg", "tls:m105.jpg", 1683518400},
        // Empty arguments still count: six of them, the price empty.
        {"奶粉 百亿补贴", "", "拼多多 慢慢买", "106", tls + "/pic/m106.jpg", "tls:m106.jpg", 1683854100},
    };

    const std::vector<kit::HandedOver> deals = sink.handedOver();
    ASSERT_EQ(deals.size(), std::size(expected));
    for (std::size_t i = 0; i < deals.size(); ++i) {
        const Expected& want = expected[i];
        const DealItem& deal = deals[i].deal;
        SCOPED_TRACE(want.id);
        const std::string link = plain + "/disSitePro.aspx?id=" + want.id;
        EXPECT_EQ(deal.title, want.title);
        EXPECT_EQ(deal.priceText, want.priceText);
        EXPECT_EQ(deal.platformText, want.platformText);
        EXPECT_EQ(deal.dealLink, link);
        EXPECT_EQ(deal.directLink, link);
        EXPECT_EQ(deal.pictureUrl, want.pictureUrl);
        EXPECT_EQ(deal.pictureBytes, want.pictureBytes);
        EXPECT_EQ(deal.updateTime, want.updateTime);
        EXPECT_EQ(deal.description, "");
        EXPECT_EQ(deal.couponUrl, (std::array<std::string, 4>{}));
        EXPECT_EQ(deal.couponText, (std::array<std::string, 4>{}));
        EXPECT_FALSE(deals[i].descriptionOnCardOnly);
    }
    // The last piece holds a whole entry (a recommendation after the list): never a row, never fetched.
    EXPECT_EQ(pictureRequests(), (std::vector<std::string>{"/pic/m101.jpg", "/pic/m102.jpg", "/pic/m103.jpg",
                                                           "/pic/m104.jpg", "/pic/m105.jpg", "/pic/m106.jpg"}));
}

TEST_F(ManmanbuyScraperTest, SearchesOverHttpWithTheKeywordInGbkBytes)
{
    kit::applyCriteria(controls, Criteria{.keyword = "奶粉 喆a"});
    runScraper();

    const std::vector<test::RecordedRequest> requests = site.servers().plain().requests();
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests.front().method, "GET");
    EXPECT_EQ(requests.front().target, "/Default.aspx?key=%C4%CC%B7%DB+%86%B4%61&btnSearch=%CB%D1%CB%F7");
}

// The platform filter runs first: a deal it drops never has its price
// looked at. The price boxes are read afresh for each deal, and an empty lower
// bound is written back as "0" the first time a deal reaches the price filter.
TEST_F(ManmanbuyScraperTest, FiltersByPlatformBeforePrice)
{
    kit::applyCriteria(
        controls,
        Criteria{.ticked = kit::allBut(controls::TaobaoBox), .filterPrice = true, .lower = "", .upper = "100"});
    controls.clearLog();
    runScraper();

    const std::vector<std::string> price = {controls::PriceSwitch, controls::LowerPriceBox, controls::UpperPriceBox};
    std::vector<std::string> expected = {controls::KeywordBox};
    const auto add = [&](std::vector<std::string> part) { expected.insert(expected.end(), part.begin(), part.end()); };
    const std::string lowerSetToZero = std::string(controls::LowerPriceBox) + "=0";
    add({controls::JdBox, controls::PriceSwitch, controls::LowerPriceBox, lowerSetToZero,
         controls::UpperPriceBox});                // 101 kept
    add({controls::OtherPlatformBox}), add(price); // 102 kept: no price
    add({controls::TaobaoBox});                    // 103 dropped by platform
    add({controls::JdBox}), add(price);            // 104 dropped by price
    add({controls::OtherPlatformBox}), add(price); // 105 kept
    add({controls::PinduoduoBox}), add(price);     // 106 kept
    EXPECT_EQ(controls.log(), expected);
    EXPECT_EQ(controls.quiet().text(controls::LowerPriceBox), "0");
    EXPECT_EQ(sink.titles(),
              (std::vector<std::string>{"喆喆 婴儿配方奶粉 3段 800g", "羊奶粉 成人 高钙 400g", "", "奶粉 百亿补贴"}));
    EXPECT_EQ(pictureRequests(),
              (std::vector<std::string>{"/pic/m101.jpg", "/pic/m102.jpg", "/pic/m105.jpg", "/pic/m106.jpg"}));
}

} // namespace
} // namespace tessaro::search::manmanbuy_scraper_test
