// 什么值得买's own rules: the fields of each result-page piece and of the
// deal's own page, the three result pages asked for as a browser, and the cap
// of twenty kept deals. What every scraper promises is in ScraperContractTest.
#include "ScraperTestKit.h"

#include "controls/MainWindowControls.h"
#include "search/ShenmezhidemaiDealPage.h"
#include "search/ShenmezhidemaiEntry.h"
#include "search/ShenmezhidemaiScraper.h"
#include "search/UpdateTime.h"
#include "util/text/RegexMatcher.h"

#include "support/Fixtures.h"

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tessaro::search::shenmezhidemai_scraper_test {
namespace {

using test::fillPlaceholders;
using test::RecordedRequest;

constexpr const char* BrowserAgent =
    "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
    "Chrome/95.0.4638.69 Safari/537.36";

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
        list += fillPlaceholders(entryShape, {{"ID", entries[i].id},
                                              {"POSITION", std::to_string(i + 1)},
                                              {"TITLE", "纸尿裤 " + entries[i].id},
                                              {"PRICE", entries[i].price},
                                              {"TIME", "11:32"},
                                              {"MALL", entries[i].mall}});
    }
    return fillPlaceholders(test::loadFixture("shenmezhidemai/results-frame.html", hosts), {{"ENTRIES", list}});
}

std::vector<Entry> entriesFrom(int firstId, int count, const std::string& mall = "京东")
{
    std::vector<Entry> entries;
    for (int id = firstId; id < firstId + count; ++id)
        entries.push_back({std::to_string(id), mall});
    return entries;
}

class ShenmezhidemaiScraperTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(site.running());
        kit::applyCriteria(controls, {.keyword = "尿不湿",
                                      .ticked = kit::allBut(controls::PinduoduoBox),
                                      .filterPrice = true,
                                      .lower = "",
                                      .upper = "200"});
    }

    std::string fixture(const std::string& name) const { return site.servers().fixture("shenmezhidemai/" + name); }

    void run() { site.run(controls, sink); }

    std::vector<std::string> targets()
    {
        std::vector<std::string> all;
        for (const RecordedRequest& request : site.servers().tls().requests())
            all.push_back(request.target);
        return all;
    }

    std::string url(const std::string& path) { return "https://" + site.servers().host() + path; }

    static std::string page(int n)
    {
        return "/?c=home&s=%E5%B0%BF%E4%B8%8D%E6%B9%BF&v=b&mx_v=a&p=" + std::to_string(n);
    }

    kit::RecordingControls controls;
    kit::RecordingSink sink;
    kit::ServedSite site{SiteId::Shenmezhidemai};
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
        {"尤妮佳 moony 纸尿裤 NB90片 & 湿巾", "https://h.test/p/1008/", "https://h.test/pic/1008.jpg", "99.9元包邮",
         "天猫 什么值得买 ", "05-12 11:32", "https://h.test/go/1008/"},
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
                                  R"(<span class="feed-block-extras">)"
                                + c.extras + "</span>";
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
        {"ReportedText",
         reported,
         {"https://h.test/go/c1/", "https://h.test/go/c2/", "", ""},
         {"领券满300减50", "", "", ""},
         " 领券满300减50 ，叠加   后到手159元。 \n 日常价229元， 折合 1.3元/片。 \n"},
        // CR LF removed, cut before the comment and the last "</div>"; four of
        // five anchors; an upper-case "</A>" gives no text.
        {"BlockWithCrLfAndComment",
         test::loadFixture("shenmezhidemai/deal-1008.html", hosts),
         {"https://h.test/go/d1/", "https://h.test/go/d2/", "https://h.test/go/d3/", "https://h.test/go/d4/"},
         {"满199减100", "PLUS 会员", "", "四"},
         "  天猫旗舰店 满199减100    PLUS会员 、 券 、 四 、 五  "},
        {"NoStartMarker", test::loadFixture("shenmezhidemai/deal-1009.html", hosts), {}, {}, ""},
        {"TruncatedBeforeTheEnd", reported.substr(0, reported.find("日常价")), {}, {}, ""},
        {"NoClosingDiv", "爆料原文：<a href=\"https://h.test/go/x/\">x</a><!--编辑器输出内容end-->", {}, {}, ""},
        {"FailedPage", "", {}, {}, ""},
        // A tag broken over a line stays; a "<" without ">" stays.
        {"LineBreakInsideATag",
         "爆料原文：<b>a</b> 1 < 2 <i\nx>y</div><!--编辑器输出内容end-->",
         {},
         {},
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
    controls.quiet().setText(controls::KeywordBox, "iphone 14");
    for (int n = 1; n <= 3; ++n)
        site.servePage(n, 404, "");
    run();
    const std::vector<RecordedRequest> requests = site.servers().tls().requests();
    ASSERT_EQ(requests.size(), 3u);
    for (int n = 1; n <= 3; ++n) {
        const RecordedRequest& request = requests[static_cast<std::size_t>(n - 1)];
        EXPECT_EQ(request.method, "GET");
        EXPECT_EQ(request.target, "/?c=home&s=%69%70%68%6F%6E%65+%31%34&v=b&mx_v=a&p=" + std::to_string(n));
        EXPECT_EQ(request.header("User-Agent"), BrowserAgent);
    }
    EXPECT_TRUE(sink.deals().empty());
}

// The fixture search: page 1 with every kind of piece, page 2 with one deal
// whose own page is missing, page 3 without results.
TEST_F(ShenmezhidemaiScraperTest, HandsOverEveryKeptDealCompleteAndInPageOrder)
{
    site.failPictures({"1009.jpg"});
    run();

    // Pieces dropped by a filter cause no request; each kept deal has its own
    // page and then its picture fetched, before the next piece is looked at.
    EXPECT_EQ(targets(),
              (std::vector<std::string>{page(1), "/p/1001/", "/pic/1001.jpg", "/p/1008/", "/pic/1008.jpg", "/p/1009/",
                                        "/pic/1009.jpg", page(2), "/p/3001/", "/pic/3001.jpg", page(3)}));
    for (const RecordedRequest& request : site.servers().tls().requests()) {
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
    expected[0].pictureBytes = "tls:1001.jpg";

    expected[1].title = "尤妮佳 moony 纸尿裤 NB90片 & 湿巾";
    expected[1].description = "  天猫旗舰店 满199减100    PLUS会员 、 券 、 四 、 五  ";
    expected[1].priceText = "99.9元包邮";
    expected[1].updateTime = parseUpdateTime("05-12 11:32");
    expected[1].platformText = "天猫 什么值得买 ";
    expected[1].dealLink = url("/p/1008/");
    expected[1].directLink = url("/go/1008/");
    expected[1].couponUrl = {url("/go/d1/"), url("/go/d2/"), url("/go/d3/"), url("/go/d4/")};
    expected[1].couponText = {"满199减100", "PLUS 会员", "", "四"};
    expected[1].pictureUrl = url("/pic/1008.jpg");
    expected[1].pictureBytes = "tls:1008.jpg";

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
    expected[3].pictureBytes = "tls:3001.jpg";

    const std::vector<DealItem> deals = sink.deals();
    ASSERT_EQ(deals.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        // The relative time is read against the clock at the hand-over.
        if (i == 2) {
            EXPECT_NEAR(static_cast<double>(deals[i].updateTime), static_cast<double>(expected[i].updateTime), 60);
        } else {
            EXPECT_EQ(deals[i].updateTime, expected[i].updateTime) << i;
        }
        DealItem got = deals[i];
        got.updateTime = expected[i].updateTime;
        EXPECT_EQ(got, expected[i]) << "deal " << i << ": " << got.title;
    }
    EXPECT_EQ(sink.table().rowCount(), 4);
    // The empty lower bound was read as 0 without writing it back.
    EXPECT_EQ(controls.quiet().text(controls::LowerPriceBox), "");
}

TEST_F(ShenmezhidemaiScraperTest, KeepsTwentyDealsAndEndsEachLaterPageAtItsFirstPassingDeal)
{
    const auto hosts = site.servers().substitutions();
    std::vector<Entry> second = entriesFrom(200, 1, "拼多多"); // dropped by the platform filter
    for (const Entry& entry : entriesFrom(201, 3))
        second.push_back(entry);
    site.servePage(1, 200, generatedPage(hosts, entriesFrom(101, 25)));
    site.servePage(2, 200, generatedPage(hosts, second));
    site.servePage(3, 200, generatedPage(hosts, entriesFrom(301, 2)));
    site.serveAnyDealPage(fixture("deal-1001.html"));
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

    const std::vector<DealItem> deals = sink.deals();
    ASSERT_EQ(deals.size(), 20u);
    EXPECT_EQ(deals.front().dealLink, url("/p/101/"));
    EXPECT_EQ(deals.back().dealLink, url("/p/120/"));
    EXPECT_EQ(sink.table().rowCount(), 20);
}

// A deal's own page of 5 MB, one line of anchors: its description and
// coupon links are still cut.
TEST_F(ShenmezhidemaiScraperTest, CutsAFiveMegabyteDealPage)
{
    site.servePage(1, 200, generatedPage(site.servers().substitutions(), {{"99999"}}));
    site.servePage(2, 200, fixture("results-none.html"));
    std::string anchors;
    while (anchors.size() < 5'000'000)
        anchors += "<a href=\"https://h.test/go/x/\">文字</a> ";
    site.serveAnyDealPage("<html><body><div>爆料原文：" + anchors + "</div><!--编辑器输出内容end--></body></html>");
    run();

    EXPECT_EQ(targets(), (std::vector<std::string>{page(1), "/p/99999/", "/pic/99999.jpg", page(2), page(3)}));
    const std::vector<DealItem> deals = sink.deals();
    ASSERT_EQ(deals.size(), 1u);
    EXPECT_EQ(deals[0].title, "纸尿裤 99999");
    EXPECT_EQ(deals[0].couponUrl[3], "https://h.test/go/x/");
    EXPECT_EQ(deals[0].couponText[3], "文字");
    EXPECT_TRUE(deals[0].description.starts_with(" 文字  文字 "));
}

} // namespace
} // namespace tessaro::search::shenmezhidemai_scraper_test
