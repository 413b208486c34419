// An item's prices through the service: the history answer read by the
// program's own client, its bounds, and the "史低" mark the feed carries.
#include "monitor/DealFeed.h"
#include "server/RunningService.h"
#include "server/http/FeedEncoder.h"
#include "client/ServiceClient.h"
#include "client/ServiceEndpoints.h"
#include "client/PriceHistory.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <map>
#include <thread>

namespace tessaro::server::price_history_test {
namespace {

using E = client::ServiceEndpoints;
// One day in milliseconds, the unit StoreTime counts in here: 24 × 60 × 60 × 1000 = 86,400,000, so
// 400 * Day places a deal 400 days before now.
constexpr StoreTime Day = 24LL * 60 * 60 * 1000;

// Real wall-clock time in milliseconds since the epoch, so deals stored at now minus some days
// fall inside or outside the service's year and 90-day windows by the same clock the service
// reads.
StoreTime nowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Builds a deal seen on one site. The deal link is derived from the title, so deals that share a
// direct link stay distinct rows. The direct link is what the history groups by, and the shop text
// is fixed.
monitor::FeedDeal seen(std::string title, std::string link, std::string price, std::string site)
{
    monitor::FeedDeal d;
    d.title = std::move(title);
    d.dealLink = "https://deals.example/" + d.title;
    d.directLink = std::move(link);
    d.priceText = std::move(price);
    d.shopText = "京东自营";
    d.siteText = std::move(site);
    return d;
}

class PriceHistoryTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(service.running()); }

    // Stores one deal as seen at the given time; a failed ASSERT here returns from this helper
    // only, not from the test.
    void add(const monitor::FeedDeal& deal, StoreTime at) { ASSERT_TRUE(service.store().addDeals({deal}, at)); }

    // Asks through the program's own client, built fresh from the running service's settings on
    // each call. nullopt means no answer came or the client refused the link itself.
    std::optional<client::PriceHistory> history(const std::string& link)
    {
        client::ServiceClient client(service.clientSettings());
        return client::fetchPriceHistory(client, link);
    }

    test::RunningService service;
};

TEST_F(PriceHistoryTest, AnswersAnItemsPricesOfTheYearAcrossSites)
{
    const StoreTime now = nowMs();
    add(seen("a", "https://item.jd.com/1.html", "70", "什么值得买"), now - 400 * Day); // past the year
    add(seen("b", "https://item.jd.com/1.html?x=1", "80", "慢慢买"), now - 100 * Day); // past 90 days
    add(seen("c", "https://item.m.jd.com/product/1.html", "99", "什么值得买"), now - 10 * Day);
    add(seen("d", "https://item.jd.com/1.html", "95.5", "白菜哦"), now - Day);
    add(seen("e", "https://item.jd.com/2.html", "1", "白菜哦"), now - Day);

    // The mobile link with a share query, the desktop link and the desktop link with a query all
    // name one item. The 400-day point is past the year and deal e is another item, so b, c and d
    // remain, oldest first.
    const auto jd = history("https://item.m.jd.com/product/1.html?from=share");
    ASSERT_TRUE(jd);
    EXPECT_EQ(jd->item, "jd:1");
    ASSERT_EQ(jd->points.size(), 3u);
    EXPECT_EQ(jd->points[0].time, now - 100 * Day);
    EXPECT_EQ(jd->points[0].price, 80);
    EXPECT_EQ(jd->points[0].site, "慢慢买");
    EXPECT_EQ(jd->points[2].price, 95.5);
    EXPECT_EQ(jd->points[2].site, "白菜哦");
    // Only c (99) and d (95.5) are within 90 days; b's 80 is 100 days old, so it is a point in the
    // answer but not a candidate for the low.
    EXPECT_EQ(jd->lowest90, 95.5);

    // A link that names no shop item is its own item, whatever it holds.
    add(seen("f", "https://go.example/a b+c&d=1", "5", "值值值"), now - 200 * Day);
    // The 200-day point is inside the year but outside 90 days, so it is listed while lowest90
    // stays empty.
    const auto plain = history("https://go.example/a b+c&d=1");
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->item, "https://go.example/a b+c&d=1");
    ASSERT_EQ(plain->points.size(), 1u);
    EXPECT_EQ(plain->lowest90, std::nullopt);

    // An item never seen still gets its key and an empty answer rather than nullopt.
    const auto unseen = history("https://item.taobao.com/item.htm?id=9");
    ASSERT_TRUE(unseen);
    EXPECT_EQ(unseen->item, "tb:9");
    EXPECT_TRUE(unseen->points.empty());
    EXPECT_EQ(unseen->lowest90, std::nullopt);
}

TEST_F(PriceHistoryTest, RefusesAMissingOrOversizeLinkAndCountsTheRequests)
{
    httplib::Client http("127.0.0.1", service.port());
    const std::string path(E::priceHistory);
    struct Case {
        std::string target;
        int status;
    };
    // Missing, empty and one-byte-over links are refused with 400; a link of exactly the limit is
    // accepted with 200 even though no deal matches it.
    const Case cases[] = {
        {path, 400},
        {path + "?link=", 400},
        {path + "?link=" + std::string(E::MaxHistoryLinkBytes + 1, 'a'), 400},
        {path + "?link=" + std::string(E::MaxHistoryLinkBytes, 'a'), 200},
    };
    for (const Case& c : cases) {
        const auto reply = http.Get(c.target);
        // Only the first 40 bytes of each target go into failure messages, since two targets are
        // the full length limit.
        ASSERT_TRUE(reply) << c.target.substr(0, 40);
        EXPECT_EQ(reply->status, c.status) << c.target.substr(0, 40);
    }
    // Counted once each answer has gone out.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    const ServiceMetrics& metrics = service.server().metrics();
    // Polls for up to five seconds because the counters move only after each reply is sent. The
    // loop stops early once both counts are reached.
    while ((metrics.requests("history", 200) < 1 || metrics.requests("history", 400) < 3)
           && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(metrics.requests("history", 400), 3u);
    EXPECT_EQ(metrics.requests("history", 200), 1u);

    // The client refuses an oversize link itself; a service that is not
    // there gives nothing.
    EXPECT_EQ(history(std::string(E::MaxHistoryLinkBytes + 1, 'a')), std::nullopt);
    // Both hosts point at port 1 on loopback, where nothing listens, so the fetch fails and yields
    // nullopt.
    client::ServiceClient closed(
        settings::Settings::parse("[Settings]\nServiceHost=http://127.0.0.1:1\nBackupHost=http://127.0.0.1:1\n"));
    EXPECT_EQ(client::fetchPriceHistory(closed, "https://item.jd.com/1.html"), std::nullopt);
}

TEST_F(PriceHistoryTest, TheFeedMarksTheLowestPriceOfNinetyDays)
{
    const StoreTime now = nowMs();
    // Item 1: 100 two days ago, 90 now under another link form: the 90 is a
    // low, the 100 is not. Item 2: the same price on two sites, a tie: both
    // are lows. Item 3: seen once, no low. Item 4: its lower price is older
    // than 90 days: the later one is a low.
    add(seen("贵", "https://item.jd.com/1.html", "100", "什么值得买"), now - 2 * Day);
    // The price text "90元" carries a unit, yet it is expected to be marked as the low below the
    // earlier 100. The small offsets now-1 to now-5 keep every time distinct.
    add(seen("便宜", "https://item.m.jd.com/product/1.html", "90元", "慢慢买"), now - 1);
    add(seen("甲", "https://detail.tmall.com/item.htm?id=2", "50", "白菜哦"), now - 3 * Day);
    add(seen("乙", "https://item.taobao.com/item.htm?id=2", "50", "没得比"), now - 2);
    add(seen("单", "https://mobile.yangkeduo.com/goods.html?goods_id=3", "9.9", "值值值"), now - 3);
    add(seen("旧", "https://item.jd.com/4.html", "10", "聚超值"), now - 120 * Day);
    add(seen("新", "https://item.m.jd.com/product/4.html", "20", "聚超值"), now - 4);
    add(seen("新二", "https://item.jd.com/4.html?x", "20", "值值值"), now - 5);

    httplib::Client http("127.0.0.1", service.port());
    const auto reply = http.Get(std::string(E::dealDataFallback));
    ASSERT_TRUE(reply);
    ASSERT_EQ(reply->status, 200);

    // The program reads the feed as ever, passing over the new member.
    const std::optional<monitor::DealFeed> feed = monitor::DealFeed::fromReply(reply->body);
    ASSERT_TRUE(feed);
    ASSERT_EQ(feed->size(), 8u);

    const std::string& body = reply->body;
    // The feed body is "<json>" + object + "</json>": substr(6, size - 13) strips the 6-byte
    // opening tag and the 7-byte closing one, leaving the JSON object whose shidi array lines up
    // with the deals.
    const auto object = nlohmann::json::parse(body.substr(6, body.size() - 13));
    std::map<std::string, std::string> marks;
    for (std::size_t i = 0; i < feed->size(); ++i)
        marks[feed->deal(i).title] = object["shidi"][i];
    EXPECT_EQ(marks, (std::map<std::string, std::string>{{"贵", ""},
                                                         {"便宜", "1"},
                                                         {"甲", "1"},
                                                         {"乙", "1"},
                                                         {"单", ""},
                                                         {"旧", ""},
                                                         {"新", "1"},
                                                         {"新二", "1"}}));
}

TEST(FeedEncoderTest, WritesTheLowMarkBesideEveryDeal)
{
    StoredDeal one;
    one.deal.title = "a";
    StoredDeal two = one;
    // The second argument gives one low flag per deal, written as "1" or ""; without it every mark
    // is empty, and no deals give an empty array.
    EXPECT_TRUE(encodeDealFeed({one, two}, {false, true}).ends_with(",\"shidi\":[\"\",\"1\"]}</json>"));
    EXPECT_TRUE(encodeDealFeed({one, two}).ends_with(",\"shidi\":[\"\",\"\"]}</json>"));
    EXPECT_TRUE(encodeDealFeed({}).ends_with(",\"shidi\":[]}</json>"));
}

} // namespace
} // namespace tessaro::server::price_history_test
