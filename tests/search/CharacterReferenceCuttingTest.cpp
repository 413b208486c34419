// Texts and links cut out of a page carry the characters the page meant, not
// its character references: "&amp;" in a title or in a link's query.
#include "search/BaicaioScraper.h"
#include "search/JuchaozhiEntry.h"
#include "search/ShenmezhidemaiDealPage.h"
#include "search/ShenmezhidemaiEntry.h"
#include "util/text/RegexMatcher.h"

#include <gtest/gtest.h>

#include <string>

namespace tessaro::search::character_reference_cutting_test {
namespace {

// The entry lies between the list's start and end markers; "&amp;" is decoded both in the title
// attribute and in the href's query, "&yen;" becomes "¥", and "&nbsp;" becomes U+00A0, which stays
// in front of the blank and site name the cutter appends.
TEST(CharacterReferenceCuttingTest, ListSiteEntry)
{
    const std::string page =
        "--右边列表start--瀑布流样式start--"
        "<a href=\"/p/1.html?a=1&amp;b=2\" title=\"NB90片 &amp; 湿巾\"><img src=\"/pic/1.jpg\"></a>"
        "<span class=\"fc-red price layui-elip\">&yen;89.9</span>"
        "<a class=\"hover-underline\">京东&nbsp;</a>--右边内容end";
    // The link is relative and stays relative: the root given here is not joined to this cutter's
    // dealLink.
    const std::vector<ListEntry> entries = BaicaioScraper().cutResultPage(page, "https://b.example");
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].deal.title, "NB90片 & 湿巾");
    EXPECT_EQ(entries[0].deal.dealLink, "/p/1.html?a=1&b=2");
    EXPECT_EQ(entries[0].deal.priceText, "¥89.9");
    EXPECT_EQ(entries[0].deal.platformText, "京东\u00A0 白菜哦");
}

TEST(CharacterReferenceCuttingTest, SingleCallSiteEntry)
{
    // Numeric references are decoded in both forms, hex "&#x661F;" and decimal "&#165;" and
    // "&#20943;", and the protocol-relative link gains "https:" with its "&amp;" decoded.
    const JuchaozhiEntry entry =
        cutJuchaozhiEntry("<a href=\"//j.example/deal/1.html?from=s&amp;i=1\"><img src=\"//j.example/pic/1.jpg\"></a>"
                          "<span class=\"txt\">飞鹤 &#x661F;飞帆</span><span class=\"red\">&#165;189</span>"
                          "<body>满199&#20943;20</body><a class=\"fc-blue\" href=\"#\">京东</a>");
    EXPECT_EQ(entry.deal.title, "飞鹤 星飞帆");
    EXPECT_EQ(entry.deal.dealLink, "https://j.example/deal/1.html?from=s&i=1");
    EXPECT_EQ(entry.deal.priceText, "¥189");
    EXPECT_EQ(entry.deal.description, "满199减20");
}

TEST(CharacterReferenceCuttingTest, ResultPageEntryAndDealPage)
{
    util::RegexMatcher matcher;
    // "&quot;" inside a title attribute becomes a plain double quote in the title.
    const std::optional<ShenmezhidemaiEntry> entry =
        cutShenmezhidemaiPiece("<a href=\"https://s.example/p/1/?s=x&amp;t=y\" title=\"好奇 &quot;金装&quot;\">"
                               "<img src=\"//s.example/pic/1.jpg\"></a><div class=\"z-highlight\">159元</div>"
                               "<span class=\"feed-block-extras\">11:32 <span>京东</span>",
                               matcher);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->title, "好奇 \"金装\"");
    EXPECT_EQ(entry->dealLink, "https://s.example/p/1/?s=x&t=y");

    util::RegexMatcher linkMatcher;
    util::RegexMatcher tagMatcher;
    // The deal page is read with one matcher and completed with another; its first coupon link and
    // coupon text land in slot 0 of couponUrl and couponText, each with "&amp;" decoded.
    const ShenmezhidemaiDealPage dealPage = ShenmezhidemaiDealPage::fromPage(
        "<div class=\"baoliao-block\"><p>到手&lt;160元 <a href=\"https://s.example/go/c1/?a=1&amp;b=2\">领券&amp;下单</a>"
        "</p></div><!--编辑器输出内容end-->",
        linkMatcher);
    DealItem deal;
    dealPage.completeDeal(deal, tagMatcher);
    EXPECT_EQ(deal.couponUrl[0], "https://s.example/go/c1/?a=1&b=2");
    EXPECT_EQ(deal.couponText[0], "领券&下单");
    // "&lt;" stays text: it is decoded after the tags are removed.
    EXPECT_NE(deal.description.find("到手<160元"), std::string::npos) << deal.description;
}

} // namespace
} // namespace tessaro::search::character_reference_cutting_test
