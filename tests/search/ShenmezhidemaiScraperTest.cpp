#include "app/HeadlessControlState.h"
#include "app/Settings.h"
#include "search/DealRow.h"
#include "search/ResultTable.h"
#include "search/ShenmezhidemaiDealPage.h"
#include "search/ShenmezhidemaiEntry.h"
#include "search/ShenmezhidemaiScraper.h"
#include "search/UpdateTime.h"
#include "util/http/HttpClient.h"
#include "util/text/RegexMatcher.h"

#include "support/DealSiteServer.h"
#include "support/Fixtures.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace tessaro::search {
namespace {

using test::DealSiteServer;
using test::RecordedRequest;

constexpr const char* BrowserAgent =
    "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
    "Chrome/95.0.4638.69 Safari/537.36";

// Every "{{NAME}}" of `values` replaced, for the generated result pages.
std::string fill(std::string text, const std::map<std::string, std::string>& values)
{
    for (const auto& [name, value] : values) {
        const std::string marker = "{{" + name + "}}";
        for (auto at = text.find(marker); at != std::string::npos; at = text.find(marker, at + value.size()))
            text.replace(at, marker.size(), value);
    }
    return text;
}

// One entry of a generated result page (fixture entry.html).
struct Entry {
    std::string id;
    std::string mall = "京东";
    std::string price = "59元";
};

// A result page with the given entries in the shape of the site's own pages.
std::string generatedPage(const std::map<std::string, std::string>& hosts, const std::vector<Entry>& entries)
{
    const std::string entryShape = test::loadFixture("shenmezhidemai/entry.html", hosts);
    std::string list;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        list += fill(entryShape, {{"ID", entries[i].id},
                                  {"POSITION", std::to_string(i + 1)},
                                  {"TITLE", "纸尿裤 " + entries[i].id},
                                  {"PRICE", entries[i].price},
                                  {"TIME", "11:32"},
                                  {"MALL", entries[i].mall}});
    }
    return fill(test::loadFixture("shenmezhidemai/results-frame.html", hosts), {{"ENTRIES", list}});
}

std::vector<Entry> entriesFrom(int firstId, int count, const std::string& mall = "京东")
{
    std::vector<Entry> entries;
    for (int id = firstId; id < firstId + count; ++id)
        entries.push_back({std::to_string(id), mall});
    return entries;
}

// Takes deals the way the search controller does (completion, then the row)
// and keeps what it was given.
class RecordingSink final : public DealSink {
public:
    bool handOver(DealHandOver&& handOver) override
    {
        if (handOver.completeUnderLock)
            handOver.completeUnderLock(handOver.deal);
        EXPECT_FALSE(handOver.descriptionOnCardOnly);
        insertDealRow(table, handOver.deal, generation);
        std::lock_guard guard(mutex);
        deals.push_back(handOver.deal);
        return deals.size() < acceptUpTo;
    }

    std::vector<std::string> dealLinks() const
    {
        std::vector<std::string> links;
        for (const DealItem& deal : deals)
            links.push_back(deal.dealLink);
        return links;
    }

    ResultTable table;
    ResultTable::Generation generation = table.clear();
    std::size_t acceptUpTo = SIZE_MAX; // refuses (as a stopped search does) from this deal on
    mutable std::mutex mutex;
    std::vector<DealItem> deals;
};

// A gate a request handler waits at until the test opens it.
class Gate {
public:
    void waitOpen()
    {
        std::unique_lock lock(mutex_);
        opened_.wait_for(lock, std::chrono::seconds(20), [this] { return open_; });
    }
    void open()
    {
        std::lock_guard guard(mutex_);
        open_ = true;
        opened_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable opened_;
    bool open_ = false;
};

class ShenmezhidemaiScraperTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(sites.running());
        controls.setText("编辑框搜索词", "尿不湿");
        for (const char* box : {"选择框淘宝", "选择框京东", "选择框天猫超市", "选择框其它"})
            controls.setChecked(box, true);
        controls.setChecked("选择框拼多多", false);
        controls.setChecked("选择框筛选价格", true);
        controls.setText("编辑框价格1", "");
        controls.setText("编辑框价格2", "200");

        sites.tls().route("/", [this](const httplib::Request& request, httplib::Response& response) {
            const auto page = resultPages.find(request.get_param_value("p"));
            if (page == resultPages.end()) {
                response.status = 404;
                return;
            }
            response.set_content(page->second, "text/html; charset=utf-8");
        });
        sites.tls().route(R"(/p/(\d+)/)", [this](const httplib::Request& request, httplib::Response& response) {
            const std::string id = request.matches[1];
            if (id == blockedDealId) {
                blockedArrived.open();
                release.waitOpen();
            }
            const auto page = dealPages.find(id);
            if (page != dealPages.end())
                response.set_content(page->second, "text/html; charset=utf-8");
            else if (!anyDealPage.empty())
                response.set_content(anyDealPage, "text/html; charset=utf-8");
            else
                response.status = 404;
        });
        sites.tls().route(R"(/pic/(\d+)\.jpg)", [this](const httplib::Request& request, httplib::Response& response) {
            const std::string id = request.matches[1];
            if (missingPictures.count(id))
                response.status = 404;
            else
                response.set_content("picture " + id, "image/jpeg");
        });
    }

    void TearDown() override { release.open(); }

    std::string fixture(const std::string& name) const { return sites.fixture("shenmezhidemai/" + name); }

    // The fixture search: page 1 with every kind of piece, page 2 with one
    // deal whose own page is missing, page 3 without results.
    void serveFixtureSearch()
    {
        resultPages = {{"1", fixture("results-1.html")},
                       {"2", fixture("results-2.html")},
                       {"3", fixture("results-none.html")}};
        dealPages = {{"1001", fixture("deal-1001.html")},
                     {"1008", fixture("deal-1008.html")},
                     {"1009", fixture("deal-1009.html")}};
        missingPictures = {"1009"};
    }

    void run(std::stop_token stop = {}, const std::string& settingsText = {})
    {
        const app::Settings settings = app::Settings::parse(settingsText.empty() ? sites.settingsText() : settingsText);
        ScrapeContext context{SiteId::Shenmezhidemai, stop, controls, controls, settings, sink};
        ShenmezhidemaiScraper scraper;
        scraper.run(context);
    }

    std::vector<std::string> targets() const
    {
        std::vector<std::string> all;
        for (const RecordedRequest& request : sites.tls().requests())
            all.push_back(request.target);
        return all;
    }

    std::string url(const std::string& path) const { return "https://" + sites.host() + path; }

    static std::string page(int n) { return "/?c=home&s=%E5%B0%BF%E4%B8%8D%E6%B9%BF&v=b&mx_v=a&p=" + std::to_string(n); }

    // Read by the server's threads; set before a run. Declared before the
    // server so that they outlive its handlers.
    std::map<std::string, std::string> resultPages; // by the p argument
    std::map<std::string, std::string> dealPages;   // by deal id
    std::string anyDealPage;                        // for ids without a page of their own
    std::set<std::string> missingPictures;
    std::string blockedDealId;
    Gate blockedArrived;
    Gate release;

    DealSiteServer sites{util::setExtraCaFile};
    app::HeadlessControlState controls;
    RecordingSink sink;
};

// ---------------------------------------------------------------------------
// Cutting, without the network.

TEST(ShenmezhidemaiResultPage, CutsTheFieldsOfEveryDealEntry)
{
    const std::string page = test::loadFixture("shenmezhidemai/results-1.html", {{"HOST", "h.test"}});
    util::RegexMatcher matcher;
    const std::string blanks(24, ' ');
    const std::vector<ShenmezhidemaiEntry> expected{
        {"好奇 金装 纸尿裤 L120片", "https://h.test/p/1001/", "https://h.test/pic/1001.jpg", "159元（需用券）",
         "京东 什么值得买 ", "11:32", "https://h.test/go/1001/"},
        {"帮宝适 一级帮 拉拉裤 XL 4 箱装", "https://h.test/p/2005/", "https://h.test/pic/2005.jpg", "899元包邮",
         "京东 什么值得买 ", "09:41", "https://h.test/go/2005/"},
        {"大王 天使 纸尿裤 L54片", "https://h.test/p/2006/", "https://h.test/pic/2006.jpg", "45.5元",
         "拼多多 什么值得买 ", "09:30", "https://h.test/go/2006/"},
        // Blanks (full-width too) leave price and mall; the title keeps its entity.
        {"尤妮佳 moony 纸尿裤 NB90片 &amp; 湿巾", "https://h.test/p/1008/", "https://h.test/pic/1008.jpg",
         "99.9元包邮", "天猫 什么值得买 ", "05-12 11:32", "https://h.test/go/1008/"},
        // No number pair in "3小时前": the time text stays as it is; no link button.
        {"花王 Merries 纸尿裤 日本版", "https://h.test/p/1009/", "https://h.test/pic/1009.jpg", "券后价",
         "考拉海购 什么值得买 ", "\n" + blanks + "3小时前\n" + blanks, ""},
    };
    const std::vector<ShenmezhidemaiEntry> entries = cutShenmezhidemaiResultPage(page, matcher);
    ASSERT_EQ(entries.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(entries[i], expected[i]) << "entry " << i << ": " << entries[i].title;
}

TEST(ShenmezhidemaiResultPage, DropsPiecesThatAreNoDeals)
{
    const std::string deal = R"(="1"><a href="https://h.test/p/1/" title="TITLE">x</a> CLASS)";
    const auto piece = [&](const std::string& title, const std::string& cls) {
        std::string text = deal;
        text.replace(text.find("TITLE"), 5, title);
        text.replace(text.find("CLASS"), 5, cls);
        return text;
    };
    util::RegexMatcher matcher;
    struct Case {
        const char* name;
        std::string piece;
        bool kept;
    };
    const Case cases[] = {
        {"晒物", piece("纸尿裤", "<li class=\"search-shaiwu\">"), false},
        {"百科", piece("纸尿裤", "<span class=\"search-baike-mark\">"), false},
        {"MarkerCaseMatters", piece("纸尿裤", "<li class=\"Search-Shaiwu\">"), true},
        {"EmptyTitle", piece("", ""), false},
        {"NoTitle", R"(="1"><a href="https://h.test/p/1/">x</a>)", false},
        {"补贴购", piece("百亿补贴购 纸尿裤", ""), false},
        {"Deal", piece("纸尿裤", ""), true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(cutShenmezhidemaiPiece(c.piece, matcher).has_value(), c.kept) << c.name;
}

TEST(ShenmezhidemaiResultPage, ReadsMallAndTimeFromTheExtras)
{
    struct Case {
        std::string extras;
        std::string platformText;
        std::string timeText;
    };
    const Case cases[] = {
        {"11:32 <span>京东</span>", "京东 什么值得买 ", "11:32"},
        {"05-12 11:32 <span>天猫</span>", "天猫 什么值得买 ", "05-12 11:32"},
        // Three numbers, or none: the text is left as it stands.
        {"2023-05-11 08:00 <span>淘宝</span>", "淘宝 什么值得买 ", "2023-05-11 08:00 "},
        {"刚刚 <span>京东</span>", "京东 什么值得买 ", "刚刚 "},
        // A relative time with two digits reads as that one number.
        {"12小时前 <span>京东</span>", "京东 什么值得买 ", "12"},
        {"<span> 天猫 超市 </span>", "天猫超市 什么值得买 ", ""},
        // No mall: no platform name and no end for the time.
        {"刚刚</span>", " 什么值得买 ", ""},
    };
    util::RegexMatcher matcher;
    for (const Case& c : cases) {
        const std::string piece = R"(="1"><a href="https://h.test/p/1/" title="纸尿裤">x</a>)"
                                  R"(<span class="feed-block-extras">)" + c.extras + "</span>";
        const std::optional<ShenmezhidemaiEntry> entry = cutShenmezhidemaiPiece(piece, matcher);
        ASSERT_TRUE(entry) << c.extras;
        EXPECT_EQ(entry->platformText, c.platformText) << c.extras;
        EXPECT_EQ(entry->timeText, c.timeText) << c.extras;
    }
}

TEST(ShenmezhidemaiDealPage, TakesCouponLinksAndDescriptionFromTheDescriptionBlock)
{
    const std::map<std::string, std::string> hosts{{"HOST", "h.test"}};
    const std::string reported = test::loadFixture("shenmezhidemai/deal-1001.html", hosts);
    struct Case {
        const char* name;
        std::string page;
        std::array<std::string, 4> couponUrl;
        std::array<std::string, 4> couponText;
        std::string description;
    };
    const Case cases[] = {
        // "爆料原文：" wins over the block's tag; the second anchor's text is a
        // picture, so only its target is kept.
        {"ReportedText", reported,
         {"https://h.test/go/c1/", "https://h.test/go/c2/", "", ""},
         {"领券满300减50", "", "", ""},
         " 领券满300减50 ，叠加   后到手159元。 \n 日常价229元， 折合 1.3元/片。 \n"},
        // CR LF removed, cut before the comment and the last "</div>"; four of
        // five anchors; an upper-case "</A>" gives no text.
        {"BlockWithCrLfAndComment", test::loadFixture("shenmezhidemai/deal-1008.html", hosts),
         {"https://h.test/go/d1/", "https://h.test/go/d2/", "https://h.test/go/d3/", "https://h.test/go/d4/"},
         {"满199减100", "PLUS 会员", "", "四"},
         "  天猫旗舰店 满199减100    PLUS会员 、 券 、 四 、 五  "},
        {"NoStartMarker", test::loadFixture("shenmezhidemai/deal-1009.html", hosts), {}, {}, ""},
        {"TruncatedBeforeTheEnd", reported.substr(0, reported.find("日常价")), {}, {}, ""},
        {"NoClosingDiv", "爆料原文：<a href=\"https://h.test/go/x/\">x</a><!--编辑器输出内容end-->", {}, {}, ""},
        {"FailedPage", "", {}, {}, ""},
        // A tag broken over a line stays; a "<" without ">" stays.
        {"LineBreakInsideATag", "爆料原文：<b>a</b> 1 < 2 <i\nx>y</div><!--编辑器输出内容end-->", {}, {},
         " a 1<2<i\nx>y"},
    };
    util::RegexMatcher linkMatcher;
    util::RegexMatcher tagMatcher;
    for (const Case& c : cases) {
        const ShenmezhidemaiDealPage dealPage = ShenmezhidemaiDealPage::fromPage(c.page, linkMatcher);
        DealItem deal;
        deal.couponText[3] = "left over"; // every slot is written
        dealPage.completeDeal(deal, tagMatcher);
        EXPECT_EQ(deal.couponUrl, c.couponUrl) << c.name;
        EXPECT_EQ(deal.couponText, c.couponText) << c.name;
        EXPECT_EQ(deal.description, c.description) << c.name;
    }
}

TEST(ShenmezhidemaiDealPage, LinkPatternIsTheSitesOwn)
{
    EXPECT_EQ(ShenmezhidemaiLinkPattern.size(), 36u);
    EXPECT_EQ(ShenmezhidemaiLinkPattern, "<a.*? href *= *['\"]*(\\S+)[\"'].*?</a>");
}

// ---------------------------------------------------------------------------
// Searching against the loopback site.

TEST_F(ShenmezhidemaiScraperTest, RequestsThreePagesWithTheEncodedKeywordAsABrowser)
{
    controls.setText("编辑框搜索词", "iphone 14");
    run();
    const std::vector<RecordedRequest> requests = sites.tls().requests();
    ASSERT_EQ(requests.size(), 3u);
    for (int n = 1; n <= 3; ++n) {
        const RecordedRequest& request = requests[static_cast<std::size_t>(n - 1)];
        EXPECT_EQ(request.method, "GET");
        EXPECT_EQ(request.target, "/?c=home&s=%69%70%68%6F%6E%65+%31%34&v=b&mx_v=a&p=" + std::to_string(n));
        EXPECT_EQ(request.header("User-Agent"), BrowserAgent);
    }
    EXPECT_TRUE(sink.deals.empty());
}

TEST_F(ShenmezhidemaiScraperTest, HandsOverEveryKeptDealCompleteAndInPageOrder)
{
    serveFixtureSearch();
    run();

    // Pieces dropped by a filter cause no request; each kept deal has its own
    // page and then its picture fetched, before the next piece is looked at.
    EXPECT_EQ(targets(), (std::vector<std::string>{page(1), "/p/1001/", "/pic/1001.jpg", "/p/1008/",
                                                   "/pic/1008.jpg", "/p/1009/", "/pic/1009.jpg", page(2),
                                                   "/p/3001/", "/pic/3001.jpg", page(3)}));
    for (const RecordedRequest& request : sites.tls().requests()) {
        if (request.target.starts_with("/p/")) {
            EXPECT_EQ(request.header("User-Agent"), BrowserAgent) << request.target;
        }
    }

    const std::string blanks(24, ' ');
    std::vector<DealItem> expected(4);
    expected[0].title = "好奇 金装 纸尿裤 L120片";
    expected[0].description = " 领券满300减50 ，叠加   后到手159元。 \n 日常价229元， 折合 1.3元/片。 \n";
    expected[0].priceText = "159元（需用券）";
    expected[0].updateTime = parseUpdateTime("11:32");
    expected[0].platformText = "京东 什么值得买 ";
    expected[0].dealLink = url("/p/1001/");
    expected[0].directLink = url("/go/1001/");
    expected[0].couponUrl = {url("/go/c1/"), url("/go/c2/"), "", ""};
    expected[0].couponText = {"领券满300减50", "", "", ""};
    expected[0].pictureUrl = url("/pic/1001.jpg");
    expected[0].pictureBytes = "picture 1001";

    expected[1].title = "尤妮佳 moony 纸尿裤 NB90片 &amp; 湿巾";
    expected[1].description = "  天猫旗舰店 满199减100    PLUS会员 、 券 、 四 、 五  ";
    expected[1].priceText = "99.9元包邮";
    expected[1].updateTime = parseUpdateTime("05-12 11:32");
    expected[1].platformText = "天猫 什么值得买 ";
    expected[1].dealLink = url("/p/1008/");
    expected[1].directLink = url("/go/1008/");
    expected[1].couponUrl = {url("/go/d1/"), url("/go/d2/"), url("/go/d3/"), url("/go/d4/")};
    expected[1].couponText = {"满199减100", "PLUS 会员", "", "四"};
    expected[1].pictureUrl = url("/pic/1008.jpg");
    expected[1].pictureBytes = "picture 1008";

    // A deal page without a description block and a missing picture: kept.
    expected[2].title = "花王 Merries 纸尿裤 日本版";
    expected[2].priceText = "券后价";
    expected[2].updateTime = parseUpdateTime("3小时前");
    expected[2].platformText = "考拉海购 什么值得买 ";
    expected[2].dealLink = url("/p/1009/");
    expected[2].pictureUrl = url("/pic/1009.jpg");

    // A deal page that cannot be fetched: kept without description.
    expected[3].title = "babycare 皇室 弱酸 纸尿裤 L40片";
    expected[3].priceText = "69元";
    expected[3].updateTime = parseUpdateTime("2023-05-11 08:00");
    expected[3].platformText = "淘宝 什么值得买 ";
    expected[3].dealLink = url("/p/3001/");
    expected[3].directLink = url("/go/3001/");
    expected[3].pictureUrl = url("/pic/3001.jpg");
    expected[3].pictureBytes = "picture 3001";

    ASSERT_EQ(sink.deals.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        // The relative time is read against the clock at the hand-over.
        if (i == 2) {
            EXPECT_NEAR(static_cast<double>(sink.deals[i].updateTime),
                        static_cast<double>(expected[i].updateTime), 60);
        } else {
            EXPECT_EQ(sink.deals[i].updateTime, expected[i].updateTime) << i;
        }
        DealItem got = sink.deals[i];
        got.updateTime = expected[i].updateTime;
        EXPECT_EQ(got, expected[i]) << "deal " << i << ": " << got.title;
    }
    EXPECT_EQ(sink.table.rowCount(), 4);
    // The empty lower bound was read as 0 without writing it back.
    EXPECT_EQ(controls.text("编辑框价格1"), "");
}

struct FilterCase {
    const char* name;
    bool priceSwitch;
    std::string lower, upper;
    std::set<std::string> ticked; // platform boxes
    std::vector<std::string> kept; // deal ids of page 1, in order
};

void PrintTo(const FilterCase& c, std::ostream* os)
{
    *os << c.name;
}

class ShenmezhidemaiFilters : public ShenmezhidemaiScraperTest, public testing::WithParamInterface<FilterCase> {};

TEST_P(ShenmezhidemaiFilters, DropPiecesBeforeAnyRequestForThem)
{
    const FilterCase& c = GetParam();
    resultPages = {{"1", fixture("results-1.html")}};
    controls.setChecked("选择框筛选价格", c.priceSwitch);
    controls.setText("编辑框价格1", c.lower);
    controls.setText("编辑框价格2", c.upper);
    for (const char* box : {"选择框淘宝", "选择框京东", "选择框拼多多", "选择框天猫超市", "选择框其它"})
        controls.setChecked(box, c.ticked.count(box) > 0);
    run();

    std::vector<std::string> expectedTargets{page(1)};
    std::vector<std::string> expectedLinks;
    for (const std::string& id : c.kept) {
        expectedTargets.push_back("/p/" + id + "/");
        expectedTargets.push_back("/pic/" + id + ".jpg");
        expectedLinks.push_back(url("/p/" + id + "/"));
    }
    expectedTargets.push_back(page(2));
    expectedTargets.push_back(page(3));
    EXPECT_EQ(targets(), expectedTargets);
    EXPECT_EQ(sink.dealLinks(), expectedLinks);
}

const std::set<std::string> allPlatforms{"选择框淘宝", "选择框京东", "选择框拼多多", "选择框天猫超市", "选择框其它"};
const std::set<std::string> allButPinduoduo{"选择框淘宝", "选择框京东", "选择框天猫超市", "选择框其它"};

INSTANTIATE_TEST_SUITE_P(
    Cases, ShenmezhidemaiFilters,
    testing::Values(
        FilterCase{"PriceAndPlatform", true, "", "200", allButPinduoduo, {"1001", "1008", "1009"}},
        FilterCase{"PriceSwitchOff", false, "", "200", allButPinduoduo, {"1001", "2005", "1008", "1009"}},
        FilterCase{"EveryPlatform", true, "0", "200", allPlatforms, {"1001", "2006", "1008", "1009"}},
        // 天猫 passes with 淘宝 ticked; 考拉海购 is another platform.
        FilterCase{"JdOnly", false, "", "", {"选择框京东"}, {"1001", "2005"}},
        FilterCase{"TaobaoOnly", false, "", "", {"选择框淘宝"}, {"1008"}},
        // A price without digits passes any bounds.
        FilterCase{"LowerBoundAboveEveryPrice", true, "1000", "", allPlatforms, {"1009"}},
        FilterCase{"NoPlatform", false, "", "", {}, {}}));

TEST_F(ShenmezhidemaiScraperTest, KeepsTwentyDealsAndEndsEachLaterPageAtItsFirstPassingDeal)
{
    const auto hosts = sites.substitutions();
    std::vector<Entry> second = entriesFrom(200, 1, "拼多多"); // dropped by the platform filter
    for (const Entry& entry : entriesFrom(201, 3))
        second.push_back(entry);
    resultPages = {{"1", generatedPage(hosts, entriesFrom(101, 25))},
                   {"2", generatedPage(hosts, second)},
                   {"3", generatedPage(hosts, entriesFrom(301, 2))}};
    anyDealPage = fixture("deal-1001.html");
    run();

    std::vector<std::string> expected{page(1)};
    for (int id = 101; id <= 120; ++id) {
        expected.push_back("/p/" + std::to_string(id) + "/");
        expected.push_back("/pic/" + std::to_string(id) + ".jpg");
    }
    // The 21st deal's own page is read, then it ends page 1; pages 2 and 3
    // each end at their first deal that passes the filters.
    for (const std::string& target : std::vector<std::string>{"/p/121/", page(2), "/p/201/", page(3), "/p/301/"})
        expected.push_back(target);
    EXPECT_EQ(targets(), expected);

    ASSERT_EQ(sink.deals.size(), 20u);
    EXPECT_EQ(sink.deals.front().dealLink, url("/p/101/"));
    EXPECT_EQ(sink.deals.back().dealLink, url("/p/120/"));
    EXPECT_EQ(sink.table.rowCount(), 20);
}

struct BrokenPage {
    const char* name;
    std::function<std::string(const std::string& goodPage)> make;
};

void PrintTo(const BrokenPage& c, std::ostream* os)
{
    *os << c.name;
}

class ShenmezhidemaiBrokenPages : public ShenmezhidemaiScraperTest, public testing::WithParamInterface<BrokenPage> {};

// Result pages that yield nothing: no deal, no request beyond the three pages.
TEST_P(ShenmezhidemaiBrokenPages, YieldNoDealAndTheNextPageIsTried)
{
    const std::string bad = GetParam().make(fixture("results-1.html"));
    resultPages = {{"1", bad}, {"2", bad}, {"3", bad}};
    run();
    EXPECT_EQ(targets(), (std::vector<std::string>{page(1), page(2), page(3)}));
    EXPECT_TRUE(sink.deals.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ShenmezhidemaiBrokenPages,
    testing::Values(
        BrokenPage{"NoRegionMarkers",
                   [](const std::string&) { return test::loadFixture("shenmezhidemai/results-none.html"); }},
        // Cut inside an entry: the region never ends.
        BrokenPage{"Truncated", [](const std::string& good) { return good.substr(0, good.find("尤妮佳")); }},
        BrokenPage{"Binary",
                   [](const std::string&) {
                       std::mt19937 random(7);
                       std::string bytes(64 * 1024, '\0');
                       for (char& byte : bytes)
                           byte = static_cast<char>(random() & 0xFF);
                       return bytes;
                   }},
        BrokenPage{"Empty", [](const std::string&) { return std::string(); }}));

TEST_F(ShenmezhidemaiScraperTest, CutsFiveMegabytePages)
{
    // One deal, then 2,600 entries of a platform not ticked (of which only
    // the first MaxDealsPerPage are taken).
    std::vector<Entry> entries{{"99999"}};
    for (Entry& entry : entriesFrom(10000, 2600, "拼多多"))
        entries.push_back(std::move(entry));
    const std::string huge = generatedPage(sites.substitutions(), entries);
    ASSERT_GT(huge.size(), 5'000'000u);
    resultPages = {{"1", huge}};
    // Its own page: a description of one 5 MB line of anchors.
    std::string anchors;
    while (anchors.size() < 5'000'000)
        anchors += "<a href=\"https://h.test/go/x/\">文字</a> ";
    anyDealPage = "<html><body><div>爆料原文：" + anchors + "</div><!--编辑器输出内容end--></body></html>";
    run();

    EXPECT_EQ(targets(), (std::vector<std::string>{page(1), "/p/99999/", "/pic/99999.jpg", page(2), page(3)}));
    ASSERT_EQ(sink.deals.size(), 1u);
    EXPECT_EQ(sink.deals[0].title, "纸尿裤 99999");
    EXPECT_EQ(sink.deals[0].couponUrl[3], "https://h.test/go/x/");
    EXPECT_EQ(sink.deals[0].couponText[3], "文字");
    EXPECT_TRUE(sink.deals[0].description.starts_with(" 文字  文字 "));
}

TEST_F(ShenmezhidemaiScraperTest, EndsNormallyWhenEveryRequestFails)
{
    // A server that answers every request with 500.
    test::LoopbackServer failing;
    failing.route(".*", [](const httplib::Request&, httplib::Response& response) {
        response.status = 500;
        response.set_content("<html><body>Internal Server Error</body></html>", "text/html");
    });
    run({}, "[Settings]\nShenmezhidemaiHost=" + failing.baseUrl() + "\n");
    EXPECT_EQ(failing.requestCount(), 3u);

    // A port nobody listens on.
    int closedPort = 0;
    {
        test::LoopbackServer gone;
        closedPort = gone.port();
    }
    run({}, "[Settings]\nShenmezhidemaiHost=https://127.0.0.1:" + std::to_string(closedPort) + "\n");
    EXPECT_TRUE(sink.deals.empty());
}

TEST_F(ShenmezhidemaiScraperTest, StopEndsTheRunInTheMiddleOfARequest)
{
    serveFixtureSearch();
    blockedDealId = "1008"; // the second kept deal's own page
    std::stop_source stop;
    std::thread worker([&] { run(stop.get_token()); });
    blockedArrived.waitOpen();
    const auto stoppedAt = std::chrono::steady_clock::now();
    stop.request_stop();
    worker.join();
    // Well before the held request would be answered (20 s) or time out.
    EXPECT_LT(std::chrono::steady_clock::now() - stoppedAt, std::chrono::seconds(10));
    release.open();

    EXPECT_EQ(sink.dealLinks(), (std::vector<std::string>{url("/p/1001/")}));
    EXPECT_EQ(targets(), (std::vector<std::string>{page(1), "/p/1001/", "/pic/1001.jpg", "/p/1008/"}));
}

TEST_F(ShenmezhidemaiScraperTest, EndsAtOnceWhenTheSinkRefusesADeal)
{
    serveFixtureSearch();
    sink.acceptUpTo = 1; // the search was stopped while the first deal was handed over
    run();
    EXPECT_EQ(sink.deals.size(), 1u);
    EXPECT_EQ(targets(), (std::vector<std::string>{page(1), "/p/1001/", "/pic/1001.jpg"}));
}

} // namespace
} // namespace tessaro::search

