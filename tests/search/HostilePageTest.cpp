// Result pages no real site sends: tens of thousands of entries, and pages
// of bare entry markers. Every site's cutter takes at most MaxDealsPerPage
// deals in page order and never an entry with neither title nor link.
#include "search/BaicaioScraper.h"
#include "search/JuchaozhiEntry.h"
#include "search/ManmanbuyEntry.h"
#include "search/MeidebiScraper.h"
#include "search/PageEntries.h"
#include "search/ShenmezhidemaiEntry.h"
#include "search/ZhizhizhiScraper.h"
#include "util/text/RegexMatcher.h"

#include "support/HostileSite.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace tessaro::search::hostile_page_test {
namespace {

using test::HostilePageSite;

// Serves only as a base for relative links: the Manmanbuy check at the end expects its link joined
// to this text.
constexpr std::string_view Root = "http://127.0.0.1:9";

// The titles a site's cutter takes from a page.
using TitleCutter = std::function<std::vector<std::string>(const std::string& page)>;

// Keeps the entries' order, so comparing the result with an expected list checks count and page
// order at once.
template <class Entries, class Title>
std::vector<std::string> titlesOf(const Entries& entries, Title title)
{
    std::vector<std::string> titles;
    for (const auto& entry : entries)
        titles.push_back(title(entry));
    return titles;
}

// The list-page sites share ListPageScraper, so this one helper serves the Baicaio, Meidebi and
// Zhizhizhi cases.
std::vector<std::string> listSiteTitles(const ListPageScraper& scraper, const std::string& page)
{
    return titlesOf(scraper.cutResultPage(page, Root), [](const ListEntry& e) { return e.deal.title; });
}

struct SiteCase {
    const char* name;
    HostilePageSite site;
    TitleCutter cut;
};

// One case per site, each turning its cutter's entries into titles; the cutters that need a
// RegexMatcher get a fresh one on every call, so no matcher state passes from one page to the
// next.
std::vector<SiteCase> siteCases()
{
    return {
        {"Shenmezhidemai", HostilePageSite::Shenmezhidemai,
         [](const std::string& page) {
             util::RegexMatcher matcher;
             return titlesOf(cutShenmezhidemaiResultPage(page, matcher),
                             [](const ShenmezhidemaiEntry& e) { return e.title; });
         }},
        {"Baicaio", HostilePageSite::Baicaio,
         [](const std::string& page) { return listSiteTitles(BaicaioScraper(), page); }},
        {"Meidebi", HostilePageSite::Meidebi,
         [](const std::string& page) { return listSiteTitles(MeidebiScraper(), page); }},
        {"Manmanbuy", HostilePageSite::Manmanbuy,
         [](const std::string& page) {
             util::RegexMatcher matcher;
             return titlesOf(cutManmanbuyPage(page, Root, matcher),
                             [](const ManmanbuyEntry& e) { return e.deal.title; });
         }},
        {"Zhizhizhi", HostilePageSite::Zhizhizhi,
         [](const std::string& page) { return listSiteTitles(ZhizhizhiScraper(), page); }},
        {"Juchaozhi", HostilePageSite::Juchaozhi,
         [](const std::string& page) {
             return titlesOf(cutJuchaozhiPage(page), [](const JuchaozhiEntry& e) { return e.deal.title; });
         }},
    };
}

// hostileDealTitle counts from 1, so firstTitles(3) holds the titles of the page's deals 1, 2 and
// 3, in that order.
std::vector<std::string> firstTitles(std::size_t count)
{
    std::vector<std::string> titles;
    for (std::size_t n = 1; n <= count; ++n)
        titles.push_back(test::hostileDealTitle(n));
    return titles;
}

class HostilePage : public testing::TestWithParam<SiteCase> {};

TEST_P(HostilePage, TakesAtMostTheCapInPageOrder)
{
    // With 50,000 deals in the page the result must be exactly the first MaxDealsPerPage titles,
    // in page order.
    const std::string page = test::hostileResultPage(GetParam().site, {.deals = 50'000});
    EXPECT_EQ(GetParam().cut(page), firstTitles(MaxDealsPerPage));
}

TEST_P(HostilePage, BareEntryMarkersAreNoDeals)
{
    // A page of 100,000 markers and no deal yields no entry at all.
    const std::string markersOnly = test::hostileResultPage(GetParam().site, {.emptyMarkers = 100'000});
    EXPECT_EQ(GetParam().cut(markersOnly), std::vector<std::string>{});

    // Empty entries do not count toward the cap either.
    const std::string mixed = test::hostileResultPage(GetParam().site, {.emptyMarkers = 1'000, .deals = 3});
    // 1,000 empty markers mixed with 3 deals still give exactly those three titles.
    EXPECT_EQ(GetParam().cut(mixed), firstTitles(3));
}

// Names each instance after its site.
INSTANTIATE_TEST_SUITE_P(Sites, HostilePage, testing::ValuesIn(siteCases()), [](const auto& info) {
    return std::string(info.param.name);
});

// Either field alone is enough; only both empty is rejected.
TEST(DealEntry, NeedsATitleOrALink)
{
    EXPECT_TRUE(isDealEntry("t", ""));
    EXPECT_TRUE(isDealEntry("", "/p/1"));
    EXPECT_FALSE(isDealEntry("", ""));
}

// The link is kept in the form each cutter gives it: 白菜哦's absolute link unchanged, 聚超值's
// "//h/..." with "https:" in front, and Manmanbuy's relative path joined to Root.
TEST(DealEntry, ALinkWithoutATitleIsStillADeal)
{
    // 白菜哦: only the link; 聚超值: only the link, which the cutter prefixes.
    const std::string baicaio = "<!--右边列表start-->瀑布流样式start--<a href=\"http://h/p/1.html\"><!--右边内容end";
    const auto list = BaicaioScraper().cutResultPage(baicaio, Root);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].deal.dealLink, "http://h/p/1.html");

    const auto juchaozhi =
        cutJuchaozhiPage("art-list box-cont<div class=\"art\"><a href=\"//h/deal/1.html\"></a>爆料列表 end");
    ASSERT_EQ(juchaozhi.size(), 1u);
    EXPECT_EQ(juchaozhi[0].deal.dealLink, "https://h/deal/1.html");

    util::RegexMatcher matcher;
    const auto manmanbuy = cutManmanbuyPage(
        "查看是否有货<div class=\"clear\"><a href=\"/disSitePro.aspx?id=7\"></a><div class=\"clear\">您的联系方式",
        Root, matcher);
    ASSERT_EQ(manmanbuy.size(), 1u);
    EXPECT_EQ(manmanbuy[0].deal.dealLink, std::string(Root) + "/disSitePro.aspx?id=7");
}

} // namespace
} // namespace tessaro::search::hostile_page_test
