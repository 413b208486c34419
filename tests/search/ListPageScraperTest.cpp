// The scrapers of 白菜哦, 没得比 and 值值值 against loopback HTTPS copies of
// their result pages: the fields cut from each entry, the order of filters
// (a dropped entry costs no request), when the price boxes are read, bad
// pages and stopping.
#include "app/HeadlessControlState.h"
#include "app/Settings.h"
#include "search/BaicaioScraper.h"
#include "search/MeidebiScraper.h"
#include "search/UpdateTime.h"
#include "search/ZhizhizhiScraper.h"
#include "support/DealSiteServer.h"
#include "support/Fixtures.h"
#include "support/LoopbackServer.h"
#include "util/http/HttpClient.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <ostream>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace tessaro::search {
namespace {

using app::HeadlessControlState;
using app::Settings;
using test::LoopbackServer;
using test::DealSiteServer;

// An entry's fields as the test expects them; "{{HOST}}" stands for the server.
struct ExpectedEntry {
    std::string dealLink, title, pictureUrl, priceText, description, platformText, directLink, timeText;
};

struct SiteCase {
    std::string name;
    std::function<std::unique_ptr<ListPageScraper>()> make;
    std::string fixture;
    std::string hostKey;
    std::string searchPath;     // the result page's path, as the server routes it
    std::string keyword;
    std::string expectedTarget; // the result page's path and query as sent
    std::string upperBound;     // drops entry 2 by price and keeps entries 1 and 4
    std::vector<ExpectedEntry> entries;
    // With the standard filters (price 0 to upperBound, 拼多多 not ticked):
    std::vector<int> kept;                   // indexes into entries
    std::vector<std::string> pictureTargets; // requests after the result page
};

// Failure messages name the site instead of dumping the case's bytes.
void PrintTo(const SiteCase& site, std::ostream* out)
{
    *out << site.name;
}

std::string withHost(std::string text, const std::string& host)
{
    const std::string marker = "{{HOST}}";
    for (auto at = text.find(marker); at != std::string::npos; at = text.find(marker, at + host.size()))
        text.replace(at, marker.size(), host);
    return text;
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
            [] { return std::make_unique<BaicaioScraper>(); },
            "baicaio/search.html",
            "BaicaioHost",
            "/search-index",
            "纸尿裤",
            "/search-index?q=%E7%BA%B8%E5%B0%BF%E8%A3%A4",
            "100",
            {
                // The price loses its blanks, the shop name keeps the site's;
                // the direct link is relative to the site's root.
                {"https://{{HOST}}/p/1001.html", "好奇 金装 纸尿裤 L72片*2包", "https://{{HOST}}/pic/b1.jpg",
                 "券后¥89.9", "", " 京东  白菜哦", "https://{{HOST}}/goto/1001", "05-12 10:30"},
                {"https://{{HOST}}/p/1002.html", "帮宝适 黑金帮 拉拉裤 XL", "https://{{HOST}}/pic/b2.jpg", "¥129",
                 "", "淘宝 白菜哦", "https://{{HOST}}/goto/1002", "3小时前"},
                {"https://{{HOST}}/p/1003.html", "大王 天使 纸尿裤 M", "https://{{HOST}}/pic/b3.jpg", "19.9元", "",
                 "拼多多 白菜哦", "https://{{HOST}}/goto/1003", "昨天 21:05"},
                {"https://{{HOST}}/p/1004.html", "花王 妙而舒 纸尿裤 S82", "https://{{HOST}}/pic/b4.jpg", "59元包邮",
                 "", "天猫 白菜哦", "https://{{HOST}}/goto/1004", "12:40"},
                // No picture, time, shop or buttons: empty fields, the root alone.
                {"https://{{HOST}}/p/1005.html", "母婴 好物 合集", "", "到手价见详情", "", " 白菜哦",
                 "https://{{HOST}}/", ""},
            },
            {0, 3, 4},
            {"/pic/b1.jpg", "/pic/b4.jpg"},
        },
        {
            "Meidebi",
            [] { return std::make_unique<MeidebiScraper>(); },
            "meidebi/search.html",
            "MeidebiHost",
            "/Search",
            "iphone 14",
            "/Search?keyword=%69%70%68%6F%6E%65+%31%34",
            "5000",
            {
                {"https://{{HOST}}/youhui/2001.html", "Apple iPhone 14 128GB 午夜色", "https://{{HOST}}/pic/m1.jpg",
                 "¥4599", "京东自营，以旧换新再减300元", "京东-数码 没得比", "https://{{HOST}}/out/2001",
                 "11小时前"},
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
            {"/pic/m1.jpg", "/pic/m4.jpg"},
        },
        {
            "Zhizhizhi",
            [] { return std::make_unique<ZhizhizhiScraper>(); },
            "zhizhizhi/search.html",
            "ZhizhizhiHost",
            "/",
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
                {"https://{{HOST}}/3003.html", "尿不湿 试用装 10片", "https://{{HOST}}/pic/z3.jpg", "19.9",
                 "百亿补贴", "拼多多 值值值", "https://{{HOST}}/go/3003", "昨天 21:05"},
                // An excerpt that opens with markup keeps nothing.
                {"https://{{HOST}}/3004.html", "花王 拉拉裤 XL 38片", "https://{{HOST}}/pic/z4.jpg", "¥59", "",
                 "天猫 值值值", "https://{{HOST}}/go/3004", "12:40"},
                // The last entry runs to </body>: its picture is the page's
                // closing script, which the site's rule takes as it is.
                {"https://{{HOST}}/3005.html", "", "https://{{HOST}}/wp-includes/js/jquery/jquery.min.js?ver=3.6.0",
                 "", "", " 值值值", "", ""},
            },
            {0, 3, 4},
            {"/pic/z1.jpg", "/pic/z4.jpg", "/wp-includes/js/jquery/jquery.min.js?ver=3.6.0"},
        },
    };
}

// Records every deal as the controller would receive it, after completing
// the fields it completes under the result lock.
class RecordingSink final : public DealSink {
public:
    // Called after each deal with the number recorded so far; its answer is
    // handOver's (false: the worker was stopped).
    std::function<bool(std::size_t)> afterHandOver;
    std::vector<DealItem> deals;

    bool handOver(DealHandOver&& handOver) override
    {
        EXPECT_FALSE(handOver.descriptionOnCardOnly);
        if (handOver.completeUnderLock)
            handOver.completeUnderLock(handOver.deal);
        deals.push_back(std::move(handOver.deal));
        return afterHandOver ? afterHandOver(deals.size()) : true;
    }

    std::vector<std::string> titles() const
    {
        std::vector<std::string> out;
        for (const auto& deal : deals)
            out.push_back(deal.title);
        return out;
    }
};

// The reply the server gives for the result page; tests swap it.
struct PageReplyState {
    std::mutex mutex;
    int status = 200;
    std::string body;
};

class ListSiteTest : public ::testing::TestWithParam<SiteCase> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(DealSiteServer::sharedAuthority().ok());
        sites_ = std::make_unique<DealSiteServer>(util::setExtraCaFile);
        ASSERT_TRUE(sites_->running());
        server_ = &sites_->tls();
        host_ = sites_->host();
        page_.body = fixturePage();

        server_->route(site().searchPath, [this](const httplib::Request&, httplib::Response& response) {
            std::lock_guard guard(page_.mutex);
            response.status = page_.status;
            response.set_content(page_.body, "text/html");
        });
        server_->route("/pic/(.+)", [this](const httplib::Request& request, httplib::Response& response) {
            const std::string name = request.matches[1];
            if (onPicture)
                onPicture(name);
            response.set_content("PIC-" + name, "image/jpeg");
        });
        pointSettingsAt(server_->port());

        // The standard filters: price 0 to the site's upper bound; every
        // platform but 拼多多.
        controls_.setText("编辑框搜索词", site().keyword);
        controls_.setChecked("选择框筛选价格", true);
        controls_.setText("编辑框价格1", "0");
        controls_.setText("编辑框价格2", site().upperBound);
        for (const char* box : {"选择框淘宝", "选择框京东", "选择框天猫超市", "选择框其它"})
            controls_.setChecked(box, true);
        controls_.setChecked("选择框拼多多", false);
    }

    void TearDown() override
    {
        // Stop the servers while the handlers they call still exist.
        sites_.reset();
    }

    const SiteCase& site() const { return GetParam(); }

    void pointSettingsAt(int port)
    {
        settings_ = Settings::parse("[Settings]\n" + site().hostKey + "=https://127.0.0.1:" + std::to_string(port) + "\n");
    }

    void servePage(int status, std::string body)
    {
        std::lock_guard guard(page_.mutex);
        page_.status = status;
        page_.body = std::move(body);
    }

    std::string fixturePage() const { return sites_->fixture(site().fixture); }

    void runScraper(std::stop_token stop = {})
    {
        auto scraper = site().make();
        ScrapeContext context{scraper->site(), stop, controls_, controls_, settings_, sink_};
        scraper->run(context);
    }

    std::vector<std::string> requestTargets() const
    {
        std::vector<std::string> targets;
        for (const auto& request : server_->requests())
            targets.push_back(request.target);
        return targets;
    }

    std::vector<std::string> titlesOf(const std::vector<int>& indexes) const
    {
        std::vector<std::string> titles;
        for (int i : indexes)
            titles.push_back(site().entries[i].title);
        return titles;
    }

    // The kept deals of the standard run, with their pictures and times.
    void expectStandardDeals()
    {
        ASSERT_EQ(sink_.deals.size(), site().kept.size());
        for (std::size_t k = 0; k < site().kept.size(); ++k) {
            SCOPED_TRACE("kept deal " + std::to_string(k + 1));
            const ListEntry expected = expectedListEntry(site().entries[site().kept[k]], host_);
            const DealItem& actual = sink_.deals[k];
            expectSameFields(actual, expected.deal);
            const auto slash = expected.deal.pictureUrl.rfind('/');
            const bool served = expected.deal.pictureUrl.find("/pic/") != std::string::npos;
            EXPECT_EQ(actual.pictureBytes, served ? "PIC-" + expected.deal.pictureUrl.substr(slash + 1) : "");
            // Relative times are read against the clock; allow for it ticking.
            EXPECT_NEAR(static_cast<double>(actual.updateTime),
                        static_cast<double>(parseUpdateTime(expected.timeText)), 5.0);
        }
    }

    std::function<void(const std::string&)> onPicture;
    std::unique_ptr<DealSiteServer> sites_;
    LoopbackServer* server_ = nullptr; // the HTTPS one of sites_
    std::string host_;
    PageReplyState page_;
    Settings settings_;
    HeadlessControlState controls_;
    RecordingSink sink_;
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

TEST_P(ListSiteTest, HandsOverKeptDealsInPageOrderAndRequestsNothingForDroppedOnes)
{
    runScraper();

    expectStandardDeals();
    std::vector<std::string> expectedTargets{site().expectedTarget};
    expectedTargets.insert(expectedTargets.end(), site().pictureTargets.begin(), site().pictureTargets.end());
    EXPECT_EQ(requestTargets(), expectedTargets);
    // The result page goes out with the client's defaults only.
    const auto requests = server_->requests();
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests.front().method, "GET");
    EXPECT_FALSE(requests.front().hasHeader("Cookie"));
}

TEST_P(ListSiteTest, ReadsThePriceBoxesWhenItsSiteSays)
{
    const bool readAtStart = site().make()->layout().boundsRead == PriceBoundsRead::AtStart;
    struct Case {
        const char* name;
        bool priceSwitch;
        std::vector<int> kept;            // for a site that reads the bounds at start
        std::vector<int> keptPerDeal;     // for a site that reads them for every deal
        const char* lowerAfter;           // 编辑框价格1 after the run
        const char* lowerAfterPerDeal;
    };
    // The lower box is empty; after the first deal the user lowers the upper
    // bound to 50, which drops entry 4 (59) where the bounds are read anew.
    const Case cases[] = {
        {"filter on", true, {0, 3, 4}, {0, 4}, "", "0"},
        {"filter off", false, {0, 1, 3, 4}, {0, 1, 3, 4}, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sink_.deals.clear();
        controls_.setChecked("选择框筛选价格", c.priceSwitch);
        controls_.setText("编辑框价格1", "");
        controls_.setText("编辑框价格2", site().upperBound);
        sink_.afterHandOver = [this](std::size_t count) {
            if (count == 1)
                controls_.setText("编辑框价格2", "50");
            return true;
        };

        runScraper();

        // Entry 3 (拼多多) always falls to the platform filter.
        EXPECT_EQ(sink_.titles(), titlesOf(readAtStart ? c.kept : c.keptPerDeal));
        EXPECT_EQ(controls_.text("编辑框价格1"), readAtStart ? c.lowerAfter : c.lowerAfterPerDeal);
    }
}

TEST_P(ListSiteTest, BadResultPagesGiveNoDealsAndEndNormally)
{
    const std::string good = fixturePage();
    const auto scraper = site().make();
    const ListSiteLayout& layout = scraper->layout();

    std::string withoutRegion = good;
    for (auto at = withoutRegion.find(layout.regionStart); at != std::string::npos;
         at = withoutRegion.find(layout.regionStart))
        withoutRegion.erase(at, layout.regionStart.size());

    const auto secondEntry = good.find(layout.entryMarker, good.find(layout.entryMarker) + 1);
    ASSERT_NE(secondEntry, std::string::npos);
    const std::string truncated = good.substr(0, secondEntry + 120);

    std::string binary(64 * 1024, '\0');
    std::mt19937 random(24);
    for (char& c : binary)
        c = static_cast<char>(random() & 0xFF);

    struct Case {
        const char* name;
        int status;
        std::string body;
    };
    const Case cases[] = {
        {"no region markers", 200, withoutRegion},
        {"cut off inside an entry", 200, truncated},
        {"binary", 200, binary},
        {"server error", 500, "<html><body><h1>500 Internal Server Error</h1></body></html>"},
        {"empty", 200, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server_->clearRequests();
        servePage(c.status, c.body);
        runScraper();
        EXPECT_TRUE(sink_.deals.empty());
        EXPECT_EQ(requestTargets(), std::vector<std::string>{site().expectedTarget});
    }

    // Nothing listening.
    {
        SCOPED_TRACE("closed port");
        int closedPort = 0;
        {
            LoopbackServer gone(DealSiteServer::sharedAuthority().serverFiles());
            closedPort = gone.port();
        }
        pointSettingsAt(closedPort);
        runScraper();
        EXPECT_TRUE(sink_.deals.empty());
    }
}

TEST_P(ListSiteTest, FindsTheEntriesAfterFiveMegabytesOfPage)
{
    std::string page = fixturePage();
    const auto firstEntry = page.find(site().make()->layout().entryMarker);
    ASSERT_NE(firstEntry, std::string::npos);
    const std::string filler = "<div class=\"ad-slot\"><a href=\"/ad\" title=\"推广\"><img src=\"/ad.gif\"></a> 推广内容 </div>\n";
    std::string noise;
    noise.reserve(5 * 1024 * 1024 + filler.size());
    while (noise.size() < 5 * 1024 * 1024)
        noise += filler;
    page.insert(firstEntry, noise);
    servePage(200, std::move(page));

    runScraper();

    expectStandardDeals();
}

TEST_P(ListSiteTest, StopDuringAPictureEndsAtOnceWithNothingMoreHandedOver)
{
    const std::string blockedPicture = site().pictureTargets.at(1).substr(std::string("/pic/").size());
    std::mutex mutex;
    std::condition_variable changed;
    bool entered = false, released = false, handlerDone = false;
    onPicture = [&](const std::string& name) {
        if (name != blockedPicture)
            return;
        std::unique_lock lock(mutex);
        entered = true;
        changed.notify_all();
        changed.wait_for(lock, std::chrono::seconds(20), [&] { return released; });
        handlerDone = true;
    };

    std::stop_source stop;
    std::thread worker([&] { runScraper(stop.get_token()); });
    {
        std::unique_lock lock(mutex);
        ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(20), [&] { return entered; }))
            << "the scraper never asked for its second picture";
    }
    stop.request_stop();
    worker.join();

    bool returnedBeforeTheServerAnswered = false;
    {
        std::lock_guard lock(mutex);
        returnedBeforeTheServerAnswered = !handlerDone;
        released = true;
    }
    changed.notify_all();

    EXPECT_TRUE(returnedBeforeTheServerAnswered);
    EXPECT_EQ(sink_.titles(), titlesOf({site().kept.front()}));
    EXPECT_EQ(server_->requestCount(), 3u); // page, first picture, the abandoned one
}

TEST_P(ListSiteTest, EndsWhenTheSinkReportsAStop)
{
    sink_.afterHandOver = [](std::size_t) { return false; };

    runScraper();

    EXPECT_EQ(sink_.titles(), titlesOf({site().kept.front()}));
    EXPECT_EQ(requestTargets(), (std::vector<std::string>{site().expectedTarget, site().pictureTargets.front()}));
}

INSTANTIATE_TEST_SUITE_P(Sites, ListSiteTest, ::testing::ValuesIn(siteCases()),
                         [](const ::testing::TestParamInfo<SiteCase>& info) { return info.param.name; });

} // namespace
} // namespace tessaro::search
