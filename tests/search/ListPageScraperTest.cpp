// The fields 白菜哦, 没得比 and 值值值 cut from each entry of their result
// pages, on their own and as a search hands them over, and the result page
// each one asks for. What every scraper promises is in ScraperContractTest.
#include "ScraperTestKit.h"

#include "controls/MainWindowControls.h"
#include "search/BaicaioScraper.h"
#include "search/MeidebiScraper.h"
#include "search/UpdateTime.h"
#include "search/ZhizhizhiScraper.h"

#include "support/Fixtures.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace tessaro::search::list_page_scraper_test {
namespace {

// An entry's fields as the test expects them; "{{HOST}}" stands for the server.
struct ExpectedEntry {
    std::string dealLink, title, pictureUrl, priceText, description, platformText, directLink, timeText;
};

struct SiteCase {
    std::string name;
    SiteId site;
    std::function<std::unique_ptr<ListPageScraper>()> make;
    std::string fixture;
    std::string keyword;
    std::string expectedTarget; // the result page's path and query as sent
    std::string upperBound;     // drops entry 2 by price and keeps entries 1 and 4
    std::vector<ExpectedEntry> entries;
    // With the standard filters (price 0 to upperBound, 拼多多 not ticked):
    std::vector<int> kept; // indexes into entries
};

// Failure messages name the site instead of dumping the case's bytes.
void PrintTo(const SiteCase& site, std::ostream* out)
{
    *out << site.name;
}

std::string withHost(const std::string& text, const std::string& host)
{
    return test::fillPlaceholders(text, {{"HOST", host}});
}

ListEntry expectedListEntry(const ExpectedEntry& e, const std::string& host)
{
    ListEntry entry;
    entry.deal.dealLink = withHost(e.dealLink, host);
    entry.deal.title = e.title;
    entry.deal.pictureUrl = withHost(e.pictureUrl, host);
    entry.deal.priceText = e.priceText;
    entry.deal.description = e.description;
    entry.deal.platformText = e.platformText;
    entry.deal.directLink = withHost(e.directLink, host);
    entry.timeText = e.timeText;
    return entry;
}

void expectSameFields(const DealItem& actual, const DealItem& expected)
{
    EXPECT_EQ(actual.dealLink, expected.dealLink);
    EXPECT_EQ(actual.title, expected.title);
    EXPECT_EQ(actual.pictureUrl, expected.pictureUrl);
    EXPECT_EQ(actual.priceText, expected.priceText);
    EXPECT_EQ(actual.description, expected.description);
    EXPECT_EQ(actual.platformText, expected.platformText);
    EXPECT_EQ(actual.directLink, expected.directLink);
    EXPECT_EQ(actual.rowNumber, "");
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(actual.couponUrl[i], "");
        EXPECT_EQ(actual.couponText[i], "");
    }
}

std::vector<SiteCase> siteCases()
{
    return {
        {
            "Baicaio",
            SiteId::Baicaio,
            [] { return std::make_unique<BaicaioScraper>(); },
            "baicaio/search.html",
            "纸尿裤",
            "/search-index?q=%E7%BA%B8%E5%B0%BF%E8%A3%A4",
            "100",
            {
                // The price loses its blanks, the shop name keeps the site's;
                // the direct link is relative to the site's root.
                {"https://{{HOST}}/p/1001.html", "好奇 金装 纸尿裤 L72片*2包", "https://{{HOST}}/pic/b1.jpg",
                 "券后¥89.9", "", " 京东  白菜哦", "https://{{HOST}}/goto/1001", "05-12 10:30"},
                {"https://{{HOST}}/p/1002.html", "帮宝适 黑金帮 拉拉裤 XL", "https://{{HOST}}/pic/b2.jpg", "¥129", "",
                 "淘宝 白菜哦", "https://{{HOST}}/goto/1002", "3小时前"},
                {"https://{{HOST}}/p/1003.html", "大王 天使 纸尿裤 M", "https://{{HOST}}/pic/b3.jpg", "19.9元", "",
                 "拼多多 白菜哦", "https://{{HOST}}/goto/1003", "昨天 21:05"},
                {"https://{{HOST}}/p/1004.html", "花王 妙而舒 纸尿裤 S82", "https://{{HOST}}/pic/b4.jpg", "59元包邮",
                 "", "天猫 白菜哦", "https://{{HOST}}/goto/1004", "12:40"},
                // No picture, time, shop or buttons: empty fields, the root alone.
                {"https://{{HOST}}/p/1005.html", "母婴 好物 合集", "", "到手价见详情", "", " 白菜哦",
                 "https://{{HOST}}/", ""},
            },
            {0, 3, 4},
        },
        {
            "Meidebi",
            SiteId::Meidebi,
            [] { return std::make_unique<MeidebiScraper>(); },
            "meidebi/search.html",
            "iphone 14",
            "/Search?keyword=%69%70%68%6F%6E%65+%31%34",
            "5000",
            {
                {"https://{{HOST}}/youhui/2001.html", "Apple iPhone 14 128GB 午夜色", "https://{{HOST}}/pic/m1.jpg",
                 "¥4599", "京东自营，以旧换新再减300元", "京东-数码 没得比", "https://{{HOST}}/out/2001", "11小时前"},
                // An empty tag link: the shop alone.
                {"https://{{HOST}}/youhui/2002.html", "iPhone 14 Pro 256GB 暗紫色", "https://{{HOST}}/pic/m2.jpg",
                 "¥7999", "淘宝百亿补贴", "淘宝 没得比", "https://{{HOST}}/out/2002", "2天前"},
                {"https://{{HOST}}/youhui/2003.html", "iPhone 14 硅胶保护壳", "https://{{HOST}}/pic/m3.jpg", "9.9",
                 "拼多多百亿补贴到手9.9", "拼多多-配件 没得比", "https://{{HOST}}/out/2003", "05-12 10:30"},
                // No tags at all.
                {"https://{{HOST}}/youhui/2004.html", "iPhone 14 钢化膜 2片装", "https://{{HOST}}/pic/m4.jpg", "59元",
                 "", "天猫 没得比", "https://{{HOST}}/out/2004", "12:40"},
                // No picture, title, price or links: the fixed prefixes stay.
                {"https://{{HOST}}/youhui/2005.html", "", "https:", "", "", " 没得比", "https:", ""},
            },
            {0, 3, 4},
        },
        {
            "Zhizhizhi",
            SiteId::Zhizhizhi,
            [] { return std::make_unique<ZhizhizhiScraper>(); },
            "zhizhizhi/search.html",
            "尿不湿",
            "/?s_type=all&s=%E5%B0%BF%E4%B8%8D%E6%B9%BF",
            "100",
            {
                // The picture is the src after data-src; the excerpt loses its
                // blanks; the direct link loses the blanks around it.
                {"https://{{HOST}}/3001.html", "好奇 心钻装 纸尿裤 L 40片", "https://{{HOST}}/pic/z1.jpg", "89.9元",
                 "新品特价，叠券更低", "京东 值值值", "https://{{HOST}}/go/3001", "05-12 10:30"},
                {"https://{{HOST}}/3002.html", "帮宝适 一级帮 拉拉裤 XXL", "https://{{HOST}}/pic/z2.jpg", "129元",
                 "旗舰店满减", "淘宝 值值值", "https://{{HOST}}/go/3002", "3小时前"},
                {"https://{{HOST}}/3003.html", "尿不湿 试用装 10片", "https://{{HOST}}/pic/z3.jpg", "19.9", "百亿补贴",
                 "拼多多 值值值", "https://{{HOST}}/go/3003", "昨天 21:05"},
                // An excerpt that opens with markup keeps nothing.
                {"https://{{HOST}}/3004.html", "花王 拉拉裤 XL 38片", "https://{{HOST}}/pic/z4.jpg", "¥59", "",
                 "天猫 值值值", "https://{{HOST}}/go/3004", "12:40"},
                // The last entry runs to </body>: its picture is the page's
                // closing script, which the site's rule takes as it is.
                {"https://{{HOST}}/3005.html", "", "https://{{HOST}}/wp-includes/js/jquery/jquery.min.js?ver=3.6.0",
                 "", "", " 值值值", "", ""},
            },
            {0, 3, 4},
        },
    };
}

class ListSiteTest : public ::testing::TestWithParam<SiteCase> {
protected:
    const SiteCase& site() const { return GetParam(); }
};

TEST_P(ListSiteTest, CutsEveryFieldOfEachEntry)
{
    const std::string host = "deals.test:8443";
    const auto scraper = site().make();
    const std::string page = test::loadFixture(site().fixture, {{"HOST", host}});
    const std::vector<ListEntry> entries = scraper->cutResultPage(page, "https://" + host);

    ASSERT_EQ(entries.size(), site().entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        SCOPED_TRACE("entry " + std::to_string(i + 1));
        const ListEntry expected = expectedListEntry(site().entries[i], host);
        expectSameFields(entries[i].deal, expected.deal);
        EXPECT_EQ(entries[i].timeText, expected.timeText);
        EXPECT_TRUE(entries[i].deal.pictureBytes.empty());
    }
}

// The standard search (price 0 to the site's bound, every platform but
// 拼多多) hands over the kept entries with the fields cut from the page, the
// picture's bytes and the update time read from the entry's time text.
TEST_P(ListSiteTest, HandsOverTheCutFieldsWithPictureAndTime)
{
    kit::ServedSite served{site().site};
    ASSERT_TRUE(served.running());
    kit::RecordingControls controls;
    kit::applyCriteria(controls, {.keyword = site().keyword,
                                  .ticked = kit::allBut(controls::PinduoduoBox),
                                  .filterPrice = true,
                                  .lower = "0",
                                  .upper = site().upperBound});
    kit::RecordingSink sink;

    served.run(controls, sink);

    const std::string host = served.servers().host();
    const std::vector<kit::HandedOver> handed = sink.handedOver();
    ASSERT_EQ(handed.size(), site().kept.size());
    for (std::size_t k = 0; k < site().kept.size(); ++k) {
        SCOPED_TRACE("kept deal " + std::to_string(k + 1));
        const ListEntry expected = expectedListEntry(site().entries[site().kept[k]], host);
        const DealItem& actual = handed[k].deal;
        expectSameFields(actual, expected.deal);
        EXPECT_FALSE(handed[k].descriptionOnCardOnly);
        const auto slash = expected.deal.pictureUrl.rfind('/');
        const bool pictureServed = expected.deal.pictureUrl.find("/pic/") != std::string::npos;
        EXPECT_EQ(actual.pictureBytes, pictureServed ? "tls:" + expected.deal.pictureUrl.substr(slash + 1) : "");
        // Relative times are read against the clock; allow for it ticking.
        EXPECT_NEAR(static_cast<double>(actual.updateTime), static_cast<double>(parseUpdateTime(expected.timeText)),
                    5.0);
    }
    // The result page goes out with the client's defaults only.
    const auto requests = served.servers().tls().requests();
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests.front().target, site().expectedTarget);
    EXPECT_EQ(requests.front().method, "GET");
    EXPECT_FALSE(requests.front().hasHeader("Cookie"));
}

INSTANTIATE_TEST_SUITE_P(Sites, ListSiteTest, ::testing::ValuesIn(siteCases()),
                         [](const ::testing::TestParamInfo<SiteCase>& info) { return info.param.name; });

} // namespace
} // namespace tessaro::search::list_page_scraper_test
