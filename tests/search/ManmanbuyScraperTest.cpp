#include "ManmanbuyJuchaozhiTestKit.h"

#include "app/Settings.h"
#include "search/ManmanbuyScraper.h"
#include "search/PageEntries.h"
#include "util/http/HttpClient.h"
#include "util/text/Charset.h"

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

constexpr std::string_view RegionStart = "查看是否有货";
constexpr std::string_view RegionEnd = "您的联系方式";

class ManmanbuyScraperTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(sites.running());
        // Served the way the site serves it: GBK bytes, the charset named only
        // in the page's meta tag.
        page = util::toGb18030(sites.fixture("manmanbuy/results.html"));
        sites.plain().route("/Default.aspx", [this](const httplib::Request&, httplib::Response& response) {
            if (pageStatus != 200)
                response.status = pageStatus;
            response.set_content(page, "text/html");
        });
        sites.tls().route(R"(/pic/(.+))", [this](const httplib::Request& request, httplib::Response& response) {
            servePicture("tls:", request, response);
        });
        sites.plain().route(R"(/pic/(.+))", [this](const httplib::Request& request, httplib::Response& response) {
            servePicture("plain:", request, response);
        });
        // A bare host: the site's own scheme, plain http, applies.
        settings = app::Settings::parse("[Settings]\nManmanbuyHost=" + sites.httpHost() + "\n");
        kit::applyCriteria(controls, Criteria{});
    }

    void TearDown() override { gate.open(); }

    void servePicture(const std::string& tag, const httplib::Request& request, httplib::Response& response)
    {
        if (request.path == heldPicture)
            gate.hold(10s);
        if (picturesFail) {
            response.status = 404;
            return;
        }
        response.set_content(tag + request.matches[1].str(), "image/jpeg");
    }

    void runScraper()
    {
        ScrapeContext context{SiteId::Manmanbuy, stop.get_token(), controls, controls, settings, sink};
        ManmanbuyScraper().run(context);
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
        for (auto* server : {&sites.tls(), &sites.plain()})
            for (const test::RecordedRequest& request : server->requests())
                if (request.path.starts_with("/pic/"))
                    paths.push_back(request.path);
        std::sort(paths.begin(), paths.end());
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
    const std::string tls = "https://" + sites.host();
    const Expected expected[] = {
        // Six arguments; an earlier one-argument call in the entry does not count; the price keeps its blank.
        {"喆喆 婴儿配方奶粉 3段 800g", "¥ 99.00", "京东 慢慢买", "101", tls + "/pic/m101.jpg", "tls:m101.jpg", 1683858600},
        // Two arguments: no shop, no price; a picture address with "http" stays as it is.
        {"羊奶粉 成人 高钙 400g", "", "", "102", "http://" + sites.httpHost() + "/pic/m102.jpg", "plain:m102.jpg",
         1683763200},
        {"有机奶粉 旗舰店 900g", "59.00", "淘宝 慢慢买", "103", tls + "/pic/m103.jpg", "tls:m103.jpg", 1683726300},
        {"进口奶粉 整箱 6罐", "1999.00", "京东 慢慢买", "104", tls + "/pic/m104.jpg", "tls:m104.jpg", 1683587100},
        // One argument: not even a title.
        {"", "", "", "105", tls + "/pic/m105.jpg", "tls:m105.jpg", 1683518400},
        // Empty arguments still count: six of them, the price empty.
        {"奶粉 百亿补贴", "", "拼多多 慢慢买", "106", tls + "/pic/m106.jpg", "tls:m106.jpg", 1683854100},
    };

    const std::vector<kit::HandedOver> deals = sink.deals();
    ASSERT_EQ(deals.size(), std::size(expected));
    for (std::size_t i = 0; i < deals.size(); ++i) {
        const Expected& want = expected[i];
        const DealItem& deal = deals[i].deal;
        SCOPED_TRACE(want.id);
        const std::string link = "http://" + sites.httpHost() + "/disSitePro.aspx?id=" + want.id;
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
    EXPECT_EQ(picturePaths(), (std::vector<std::string>{"/pic/m101.jpg", "/pic/m102.jpg", "/pic/m103.jpg",
                                                        "/pic/m104.jpg", "/pic/m105.jpg", "/pic/m106.jpg"}));
}

TEST_F(ManmanbuyScraperTest, SearchesOverHttpWithTheKeywordInGbkBytes)
{
    kit::applyCriteria(controls, Criteria{.keyword = "奶粉 喆a"});
    runScraper();

    const std::vector<test::RecordedRequest> requests = sites.plain().requests();
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests.front().method, "GET");
    EXPECT_EQ(requests.front().target, "/Default.aspx?key=%C4%CC%B7%DB+%86%B4%61&btnSearch=%CB%D1%CB%F7");
}

// The platform filter runs first: a deal it drops never has its price
// looked at. The price boxes are read afresh for each deal, and an empty lower
// bound is written back as "0" the first time a deal reaches the price filter.
TEST_F(ManmanbuyScraperTest, FiltersByPlatformBeforePrice)
{
    kit::applyCriteria(controls, Criteria{.taobao = false, .filterPrice = true, .lower = "", .upper = "100"});
    controls.clearLog();
    runScraper();

    const std::vector<std::string> price = {"选择框筛选价格", "编辑框价格1", "编辑框价格2"};
    std::vector<std::string> expected = {"编辑框搜索词"};
    const auto add = [&](std::vector<std::string> part) { expected.insert(expected.end(), part.begin(), part.end()); };
    add({"选择框京东", "选择框筛选价格", "编辑框价格1", "编辑框价格1=0", "编辑框价格2"}); // 101 kept
    add({"选择框其它"}), add(price);                                                       // 102 kept: no price
    add({"选择框淘宝"});                                                                   // 103 dropped by platform
    add({"选择框京东"}), add(price);                                                       // 104 dropped by price
    add({"选择框其它"}), add(price);                                                       // 105 kept
    add({"选择框拼多多"}), add(price);                                                     // 106 kept
    EXPECT_EQ(controls.log(), expected);
    EXPECT_EQ(controls.quiet().text("编辑框价格1"), "0");
    EXPECT_EQ(titles(), (std::vector<std::string>{"喆喆 婴儿配方奶粉 3段 800g", "羊奶粉 成人 高钙 400g", "", "奶粉 百亿补贴"}));
    EXPECT_EQ(picturePaths(), (std::vector<std::string>{"/pic/m101.jpg", "/pic/m102.jpg", "/pic/m105.jpg",
                                                        "/pic/m106.jpg"}));
}

// Pages the site might send on a bad day: the scraper returns normally and
// hands over nothing (a huge page whose every entry the platform filter drops).
TEST_F(ManmanbuyScraperTest, SurvivesBrokenPagesAndFailedRequests)
{
    const std::string fixture = page;
    const std::string marker = "<div class=\"clear";
    std::vector<std::size_t> entryStarts;
    for (std::size_t at = fixture.find(marker); at != std::string::npos; at = fixture.find(marker, at + 1))
        entryStarts.push_back(at);
    ASSERT_GE(entryStarts.size(), 4u);
    // The third entry of the fixture, sold on 淘宝.
    const std::string taobaoEntry = fixture.substr(entryStarts[2], entryStarts[3] - entryStarts[2]);
    // About 5 MB of entries, every one dropped by the platform filter.
    const std::size_t hugeCount = 5 * 1024 * 1024 / taobaoEntry.size();

    struct Case {
        const char* name;
        std::string body;
        int status = 200;
        bool closedPort = false;
        std::size_t entriesCut = 0; // entries that reached the platform filter
    };
    const std::vector<Case> cases = {
        {"NoRegion", fixture.substr(0, fixture.find(util::toGb18030(RegionStart)))},
        {"CutMidEntry", fixture.substr(0, (entryStarts[0] + entryStarts[1]) / 2)},
        {"Binary", kit::randomBytes(64 * 1024)},
        {"FiveMegabytes",
         kit::hugePage(fixture, util::toGb18030(RegionStart), util::toGb18030(RegionEnd), taobaoEntry, hugeCount),
         200, false, MaxDealsPerPage},
        {"ServerError", "<html><body>Server Error</body></html>", 500},
        {"ClosedPort", "", 200, true},
    };
    kit::applyCriteria(controls, Criteria{.taobao = false});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        page = c.body;
        pageStatus = c.status;
        if (c.closedPort) {
            const int deadPort = [] { return test::LoopbackServer().port(); }();
            settings = app::Settings::parse("[Settings]\nManmanbuyHost=127.0.0.1:" + std::to_string(deadPort) + "\n");
        }
        controls.clearLog();
        runScraper();
        EXPECT_TRUE(sink.deals().empty());
        EXPECT_TRUE(picturePaths().empty());
        const std::vector<std::string> log = controls.log();
        EXPECT_EQ(static_cast<std::size_t>(std::count(log.begin(), log.end(), "选择框淘宝")), c.entriesCut);
    }
}

TEST_F(ManmanbuyScraperTest, KeepsDealsWhosePictureFails)
{
    picturesFail = true;
    runScraper();

    const std::vector<kit::HandedOver> deals = sink.deals();
    ASSERT_EQ(deals.size(), 6u);
    for (const kit::HandedOver& handed : deals)
        EXPECT_TRUE(handed.deal.pictureBytes.empty()) << handed.deal.pictureUrl;
}

// A stop while a picture is on its way abandons the download at once and
// hands over nothing more.
TEST_F(ManmanbuyScraperTest, StopsInTheMiddleOfAPictureDownload)
{
    heldPicture = "/pic/m102.jpg";
    std::thread worker([this] { runScraper(); });
    ASSERT_TRUE(gate.waitUntilHeld(10s));
    stop.request_stop();
    worker.join();
    gate.open();

    EXPECT_FALSE(gate.timedOut()) << "the download was not abandoned";
    EXPECT_EQ(titles(), (std::vector<std::string>{"喆喆 婴儿配方奶粉 3段 800g"}));
    EXPECT_EQ(picturePaths(), (std::vector<std::string>{"/pic/m101.jpg", "/pic/m102.jpg"}));
}

// A hand-over refused by the controller (the search was stopped) ends the worker.
TEST_F(ManmanbuyScraperTest, EndsWhenAHandOverIsRefused)
{
    sink.afterHandOver = [](std::size_t count) { return count < 2; };
    runScraper();

    EXPECT_EQ(sink.deals().size(), 2u);
    EXPECT_EQ(picturePaths(), (std::vector<std::string>{"/pic/m101.jpg", "/pic/m102.jpg"}));
}

} // namespace
} // namespace tessaro::search
