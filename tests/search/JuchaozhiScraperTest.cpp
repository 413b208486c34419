#include "ManmanbuyJuchaozhiTestKit.h"

#include "app/Settings.h"
#include "search/JuchaozhiScraper.h"
#include "search/PageEntries.h"
#include "util/http/HttpClient.h"

#include "support/DealSiteServer.h"
#include "support/LoopbackServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stop_token>
#include <thread>

namespace tessaro::search {
namespace {

using namespace std::chrono_literals;
using kit::Criteria;
using test::DealSiteServer;

constexpr std::string_view RegionStart = "art-list box-cont";
constexpr std::string_view RegionEnd = "爆料列表 end";
constexpr std::string_view EntryMarker = "<div class=\"art\"";

class JuchaozhiScraperTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(sites.running());
        page = sites.fixture("juchaozhi/results.html");
        sites.tls().route("/index_search.jsp/index_search.jsp",
                          [this](const httplib::Request&, httplib::Response& response) {
                              if (pageStatus != 200)
                                  response.status = pageStatus;
                              response.set_content(page, "text/html; charset=utf-8");
                          });
        sites.tls().route(R"(/pic/(.+))", [this](const httplib::Request& request, httplib::Response& response) {
            if (request.path == heldPicture)
                gate.hold(10s);
            if (picturesFail) {
                response.status = 404;
                return;
            }
            response.set_content("picture:" + request.matches[1].str(), "image/jpeg");
        });
        // A bare host: the site's own scheme, https, applies.
        settings = app::Settings::parse("[Settings]\nJuchaozhiHost=" + sites.host() + "\n");
        kit::applyCriteria(controls, Criteria{});
    }

    void TearDown() override { gate.open(); }

    void runScraper()
    {
        ScrapeContext context{SiteId::Juchaozhi, stop.get_token(), controls, controls, settings, sink};
        JuchaozhiScraper().run(context);
    }

    std::vector<std::string> titles() const
    {
        std::vector<std::string> result;
        for (const kit::HandedOver& handed : sink.deals())
            result.push_back(handed.deal.title);
        return result;
    }

    std::vector<std::string> picturePaths()
    {
        std::vector<std::string> paths;
        for (const test::RecordedRequest& request : sites.tls().requests())
            if (request.path.starts_with("/pic/"))
                paths.push_back(request.path);
        return paths;
    }

    DealSiteServer sites{util::setExtraCaFile};
    std::string page;
    int pageStatus = 200;
    bool picturesFail = false;
    std::string heldPicture;
    kit::Gate gate;
    app::Settings settings;
    kit::RecordingControls controls;
    kit::RecordingSink sink;
    std::stop_source stop;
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
        {"3001", "飞鹤 星飞帆 幼儿奶粉 3段 700g", "¥189包邮", "京东自营，叠加满199减20后到手189元。", "京东 聚超值", 1683858600},
        // The shop name follows markup inside its link; a full-width blank goes too.
        {"3002", "美赞臣 蓝臻 奶粉 400g", "¥49.9", "猫超会员价，两件再打9折。", "天猫超市 聚超值", 1683807300},
        {"3003", "爱他美 卓萃 奶粉 整箱", "¥1299", "整箱6罐，折合216元/罐。", "京东 聚超值", 1683712800},
        {"3004", "奶粉 试用装 3袋", "¥9.9", "百亿补贴专享。", "拼多多 聚超值", 1683601860},
        // No price, description, time or shop in the page: empty fields, the site's suffix alone.
        {"3005", "奶粉罐 密封 收纳", "", "", " 聚超值", 0},
    };

    const std::vector<kit::HandedOver> deals = sink.deals();
    ASSERT_EQ(deals.size(), std::size(expected));
    for (std::size_t i = 0; i < deals.size(); ++i) {
        const Expected& want = expected[i];
        const DealItem& deal = deals[i].deal;
        SCOPED_TRACE(want.id);
        const std::string link = "https://" + sites.host() + "/deal/" + want.id + ".html";
        EXPECT_EQ(deal.title, want.title);
        EXPECT_EQ(deal.priceText, want.priceText);
        EXPECT_EQ(deal.description, want.description);
        EXPECT_TRUE(deals[i].descriptionOnCardOnly);
        EXPECT_EQ(deal.platformText, want.platformText);
        EXPECT_EQ(deal.dealLink, link);
        EXPECT_EQ(deal.directLink, link);
        EXPECT_EQ(deal.pictureUrl, "https://" + sites.host() + "/pic/j" + want.id + ".jpg");
        EXPECT_EQ(deal.pictureBytes, "picture:j" + std::string(want.id) + ".jpg");
        EXPECT_EQ(deal.updateTime, want.updateTime);
        EXPECT_EQ(deal.couponUrl, (std::array<std::string, 4>{}));
        EXPECT_EQ(deal.couponText, (std::array<std::string, 4>{}));
    }
}

TEST_F(JuchaozhiScraperTest, SearchesOverHttpsWithTheKeywordInUtf8Bytes)
{
    kit::applyCriteria(controls, Criteria{.keyword = "奶粉 a"});
    runScraper();

    const std::vector<test::RecordedRequest> requests = sites.tls().requests();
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
    kit::applyCriteria(controls, Criteria{.pinduoduo = false, .filterPrice = true, .lower = "", .upper = "1000"});
    controls.clearLog();
    runScraper();

    const std::vector<std::string> price = {"选择框筛选价格", "编辑框价格1", "编辑框价格2"};
    std::vector<std::string> expected = {"编辑框搜索词"};
    const auto add = [&](std::vector<std::string> part) { expected.insert(expected.end(), part.begin(), part.end()); };
    add({"选择框筛选价格", "编辑框价格1", "编辑框价格1=0", "编辑框价格2", "选择框京东"}); // 3001 kept
    add(price), add({"选择框淘宝"});                                                      // 3002 kept: 天猫 with 淘宝 ticked
    add(price);                                                                           // 3003 dropped by price
    add(price), add({"选择框拼多多"});                                                    // 3004 dropped by platform
    add(price), add({"选择框其它"});                                                      // 3005 kept
    EXPECT_EQ(controls.log(), expected);
    EXPECT_EQ(controls.quiet().text("编辑框价格1"), "0");
    EXPECT_EQ(titles(), (std::vector<std::string>{"飞鹤 星飞帆 幼儿奶粉 3段 700g", "美赞臣 蓝臻 奶粉 400g", "奶粉罐 密封 收纳"}));
    EXPECT_EQ(picturePaths(), (std::vector<std::string>{"/pic/j3001.jpg", "/pic/j3002.jpg", "/pic/j3005.jpg"}));
}

// Pages the site might send on a bad day: the scraper returns normally and
// hands over nothing (a huge page whose every entry the platform filter drops).
TEST_F(JuchaozhiScraperTest, SurvivesBrokenPagesAndFailedRequests)
{
    const std::string fixture = page;
    std::vector<std::size_t> entryStarts;
    for (std::size_t at = fixture.find(EntryMarker); at != std::string::npos; at = fixture.find(EntryMarker, at + 1))
        entryStarts.push_back(at);
    ASSERT_GE(entryStarts.size(), 5u);
    // The fourth entry of the fixture, sold on 拼多多.
    const std::string pinduoduoEntry = fixture.substr(entryStarts[3], entryStarts[4] - entryStarts[3]);
    // About 5 MB of entries.
    const std::size_t hugeCount = 5 * 1024 * 1024 / pinduoduoEntry.size();

    struct Case {
        const char* name;
        std::string body;
        int status = 200;
        bool closedPort = false;
        std::size_t entriesCut = 0; // entries that reached the platform filter
    };
    const std::vector<Case> cases = {
        {"NoRegion", fixture.substr(0, fixture.find(RegionStart))},
        {"CutMidEntry", fixture.substr(0, (entryStarts[0] + entryStarts[1]) / 2)},
        {"Binary", kit::randomBytes(64 * 1024)},
        // Only the first MaxDealsPerPage entries are taken.
        {"FiveMegabytes", kit::hugePage(fixture, RegionStart, RegionEnd, pinduoduoEntry, hugeCount), 200, false,
         MaxDealsPerPage},
        {"ServerError", "<html><body>Server Error</body></html>", 500},
        {"ClosedPort", "", 200, true},
    };
    kit::applyCriteria(controls, Criteria{.pinduoduo = false});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        page = c.body;
        pageStatus = c.status;
        if (c.closedPort) {
            const int deadPort = [] { return test::LoopbackServer().port(); }();
            settings = app::Settings::parse("[Settings]\nJuchaozhiHost=127.0.0.1:" + std::to_string(deadPort) + "\n");
        }
        controls.clearLog();
        runScraper();
        EXPECT_TRUE(sink.deals().empty());
        EXPECT_TRUE(picturePaths().empty());
        const std::vector<std::string> log = controls.log();
        EXPECT_EQ(static_cast<std::size_t>(std::count(log.begin(), log.end(), "选择框拼多多")), c.entriesCut);
    }
}

TEST_F(JuchaozhiScraperTest, KeepsDealsWhosePictureFails)
{
    picturesFail = true;
    runScraper();

    const std::vector<kit::HandedOver> deals = sink.deals();
    ASSERT_EQ(deals.size(), 5u);
    for (const kit::HandedOver& handed : deals)
        EXPECT_TRUE(handed.deal.pictureBytes.empty()) << handed.deal.pictureUrl;
}

// A stop while a picture is on its way abandons the download at once and
// hands over nothing more.
TEST_F(JuchaozhiScraperTest, StopsInTheMiddleOfAPictureDownload)
{
    heldPicture = "/pic/j3002.jpg";
    std::thread worker([this] { runScraper(); });
    ASSERT_TRUE(gate.waitUntilHeld(10s));
    stop.request_stop();
    worker.join();
    gate.open();

    EXPECT_FALSE(gate.timedOut()) << "the download was not abandoned";
    EXPECT_EQ(titles(), (std::vector<std::string>{"飞鹤 星飞帆 幼儿奶粉 3段 700g"}));
    EXPECT_EQ(picturePaths(), (std::vector<std::string>{"/pic/j3001.jpg", "/pic/j3002.jpg"}));
}

// A hand-over refused by the controller (the search was stopped) ends the worker.
TEST_F(JuchaozhiScraperTest, EndsWhenAHandOverIsRefused)
{
    sink.afterHandOver = [](std::size_t) { return false; };
    runScraper();

    EXPECT_EQ(sink.deals().size(), 1u);
    EXPECT_EQ(picturePaths(), (std::vector<std::string>{"/pic/j3001.jpg"}));
}

} // namespace
} // namespace tessaro::search
