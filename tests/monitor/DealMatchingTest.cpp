// The rules of the monitoring cycle that need no network: which rule takes
// which deal, how a shop text is classified, how prices and bounds read, and
// what an alert says.
#include "monitor/DealFeed.h"
#include "monitor/DealMatching.h"
#include "monitor/FeedDeal.h"
#include "monitor/MonitorAlert.h"
#include "search/PriceText.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace tessaro::monitor::deal_matching_test {
namespace {

// One matching case: a rule, the raw texts of a deal (title, price, shop, site), and whether
// matchesRule must take it.
struct MatchCase {
    const char* name;
    RuleView rule;
    const char* title;
    const char* price;
    const char* shopText;
    const char* siteText;
    bool matches;
};

// Builds an active rule whose defaults name every shop class and every site, so a case fails only
// on the part it sets. RuleView's fields take sites before shops, the reverse of this helper's
// parameter order.
RuleView rule(std::string_view words, std::string_view exclude = {}, std::string_view minPrice = {},
              std::string_view maxPrice = {}, std::string_view shops = "淘宝 京东 拼多多 天猫超市 其它",
              std::string_view sites = "什么值得买 白菜哦 没得比 慢慢买 值值值 聚超值")
{
    return RuleView{true, words, exclude, minPrice, maxPrice, sites, shops, "电脑端提醒"};
}

// Copies the view and clears active, so the rule must be refused whatever else it holds.
RuleView unticked(RuleView view)
{
    view.active = false;
    return view;
}

constexpr const char* Phone = "512GB Apple 苹果 iPhone 14 Pro Max 5G智能手机";

class MatchingTable : public testing::TestWithParam<MatchCase> {};

TEST_P(MatchingTable, RuleTakesDealOrNot)
{
    const MatchCase& c = GetParam();
    // The shop text goes through classifyShopText and the price through search::readPriceText, so
    // each case exercises them along with matchesRule.
    const DealFacts facts{c.title, c.siteText, classifyShopText(c.shopText), search::readPriceText(c.price)};
    EXPECT_EQ(matchesRule(c.rule, facts), c.matches);
}

// Every word must occur in the title, case counting. Empty words take even an empty title, though
// occursIn("", "") is false. Any filter word found refuses the deal, and a leading blank in the
// filter refuses everything. Price bounds include their ends, an empty bound is none, and a price
// that cannot be read passes both. "1,299" reads as 1299 here but as 1 in monitorNumber. 天猫超市 is
// taken by either a 淘宝 or a 天猫超市 rule, and 京东淘宝店 counts as 淘宝. Empty site text passes any
// non-empty site list, while an empty list takes nothing.
INSTANTIATE_TEST_SUITE_P(
    Rules, MatchingTable,
    testing::Values(
        MatchCase{"WordsInAnyOrder", rule("苹果 512"), Phone, "5999", "京东", "白菜哦", true},
        MatchCase{"CaseMatters", rule("apple"), Phone, "5999", "京东", "白菜哦", false},
        MatchCase{"EveryWordMustOccur", rule("苹果 华为"), Phone, "5999", "京东", "白菜哦", false},
        MatchCase{"EmptyWordsTakeEverything", rule(""), Phone, "5999", "京东", "白菜哦", true},
        MatchCase{"TrailingBlankAddsNoPiece", rule("苹果 "), Phone, "5999", "京东", "白菜哦", true},
        MatchCase{"EmptyPieceNotInEmptyTitle", rule(" 苹果"), "", "5999", "京东", "白菜哦", false},
        MatchCase{"NoWordsAndEmptyTitle", rule(""), "", "5999", "京东", "白菜哦", true},
        MatchCase{"UntickedRuleSkipped", unticked(rule("苹果")), Phone, "5999", "京东", "白菜哦", false},
        MatchCase{"FilterWordExcludes", rule("苹果", "Max"), Phone, "5999", "京东", "白菜哦", false},
        MatchCase{"FilterWordAbsent", rule("苹果", "华为 二手"), Phone, "5999", "京东", "白菜哦", true},
        MatchCase{"FilterLeadingBlankExcludesAll", rule("苹果", " 华为"), Phone, "5999", "京东", "白菜哦", false},
        MatchCase{"PriceBelowLowerBound", rule("", "", "100"), "t", "99.99", "京东", "白菜哦", false},
        MatchCase{"PriceAtLowerBound", rule("", "", "100"), "t", "100", "京东", "白菜哦", true},
        MatchCase{"PriceAboveUpperBound", rule("", "", "", "50"), "t", "50.01", "京东", "白菜哦", false},
        MatchCase{"EmptyUpperBoundIsNone", rule("", "", "1", ""), "t", "99999", "京东", "白菜哦", true},
        MatchCase{"CurrencySignBeforeThePrice", rule("", "", "10", "100"), "t", "¥49.9", "京东", "白菜哦", true},
        MatchCase{"WordsBeforeThePrice", rule("", "", "10", "100"), "t", "券后¥89.9", "京东", "白菜哦", true},
        MatchCase{"CurrencySignAboveUpperBound", rule("", "", "10", "100"), "t", "¥129", "京东", "白菜哦", false},
        MatchCase{"ThousandsSeparatorCounts", rule("", "", "1000"), "t", "到手价：1,299元", "京东", "白菜哦", true},
        MatchCase{"NoPricePassesBothBounds", rule("", "", "10", "100"), "t", "免费", "京东", "白菜哦", true},
        MatchCase{"EmptyPricePassesBothBounds", rule("", "", "10", "100"), "t", "", "京东", "白菜哦", true},
        MatchCase{"FullWidthDigitsCount", rule("", "", "100"), "t", "１２０元", "京东", "白菜哦", true},
        MatchCase{"FullWidthBound", rule("", "", "", "１００"), "t", "120", "京东", "白菜哦", false},
        MatchCase{"TmallMarketTakenByTaobaoRule", rule("", "", "", "", "淘宝"), "t", "1", "天猫超市", "白菜哦", true},
        MatchCase{"TmallMarketTakenByMarketRule", rule("", "", "", "", " 天猫超市"), "t", "1", "天猫超市", "白菜哦",
                  true},
        MatchCase{"TmallMarketNotByJdRule", rule("", "", "", "", " 京东"), "t", "1", "天猫超市", "白菜哦", false},
        MatchCase{"BaoBeforeJing", rule("", "", "", "", " 京东"), "t", "1", "京东淘宝店", "白菜哦", false},
        MatchCase{"OtherShop", rule("", "", "", "", " 其它"), "t", "1", "考拉海购", "白菜哦", true},
        MatchCase{"SiteMustBeChosen", rule("", "", "", "", "京东", " 没得比"), "t", "1", "京东", "白菜哦", false},
        MatchCase{"EmptySiteTextInAnySites", rule("", "", "", "", "京东", " 没得比"), "t", "1", "京东", "", true},
        MatchCase{"EmptySitesHoldNothing", rule("", "", "", "", "京东", ""), "t", "1", "京东", "", false}),
    [](const testing::TestParamInfo<MatchCase>& info) { return std::string(info.param.name); });

// Plain byte substring search. It matches inside multibyte text, across a blank, after a false
// start ("aaab" and "aab"), and across zero bytes, given views of explicit lengths 3 and 2. An
// empty needle is found in non-empty text, but not in empty text.
TEST(Containment, FindsAWordAnywhereAndNothingElse)
{
    struct Case {
        std::string_view haystack;
        std::string_view needle;
        bool found;
    };
    const Case cases[] = {
        {"苹果 手机", "苹果", true},
        {"苹果 手机", "手机", true},
        {"苹果 手机", "果 手", true},
        {"苹果 手机", "手表", false},
        {"苹", "苹果", false},
        {"", "苹果", false},
        {"aaab", "aab", true},
        {"abab", "bab", true},
        {"x", "x", true},
        {"x", "", true},
        {"", "", false},
        {"华为华为", "为华", true},
        {"天猫超市", "猫", true},
        {std::string_view("a\0b", 3), std::string_view("\0b", 2), true},
    };
    // The message names the failing pair.
    for (const Case& c : cases)
        EXPECT_EQ(occursIn(c.haystack, c.needle), c.found) << c.haystack << " / " << c.needle;
}

// 天猫超市 alone gets the double class, but 天猫超市宝 gets only 淘宝. Text holding both 京东 and 淘宝 counts as
// 淘宝. Empty or unknown text is 其它.
TEST(ShopClassification, FirstRuleThatHoldsDecides)
{
    const std::map<std::string, std::string> cases = {
        {"淘宝", "淘宝"},       {"天猫超市", "淘宝|天猫超市"}, {"天猫", "淘宝"},     {"京东自营", "京东"},
        {"京东淘宝", "淘宝"},   {"拼多多", "拼多多"},          {"苏宁易购", "其它"}, {"", "其它"},
        {"天猫超市宝", "淘宝"},
    };
    // std::map runs the cases in byte order of their keys, not in written order. Each case stands
    // alone.
    for (const auto& [shop, platform] : cases)
        EXPECT_EQ(classifyShopText(shop), platform) << shop;
}

// A rule's bounds are read as before: the leading number, full-width
// digits counted.
TEST(MonitorNumber, LeadingNumberWithFullWidthDigits)
{
    // Only a number at the very start counts, after leading blanks. A sign or word in front gives
    // 0, a comma ends the number ("1,299" gives 1), a minus is kept, and full-width digits count
    // even when mixed with ASCII ones.
    const std::vector<std::pair<std::string, double>> cases = {
        {"99.99", 99.99},  {" 12元", 12},  {"¥99", 0}, {"券后99", 0}, {"", 0},
        {"１２.５", 12.5}, {"１0０", 100}, {"-3", -3}, {"1,299", 1},  {"０", 0},
    };
    for (const auto& [text, value] : cases)
        EXPECT_DOUBLE_EQ(monitorNumber(text), value) << text;
}

TEST(FeedTime, PlusSignsAreBlanksAndEndsTrimmed)
{
    // Each + becomes a blank and the blanks at both ends are dropped, so "++" at the end leaves
    // nothing.
    EXPECT_EQ(feedTimeText("+2024-05-12+10:30:00++"), "2024-05-12 10:30:00");
    EXPECT_EQ(feedTimeText(""), "");
}

TEST(DealFeed, ReadsParallelArraysBetweenTheMarkers)
{
    // Parallel arrays of unequal length: biaoti and yuanlianjie hold two deals, the others one.
    // The title is percent-decoded with + as a blank, and the number 12.5 reads back as the text
    // "12.5".
    const std::string reply =
        "x<json>{\"biaoti\":[\"%E8%8B%B9%E6%9E%9C+15\",\"b\"],\"yuanlianjie\":[\"L0\",\"L1\"],\"jiage\":[12.5],"
        "\"lj1\":[\"领券|https://q.test/1\"],\"neirong\":[\"a%20b\"],\"gxshijian\":[\"2024-01-02+03:04\"]}</json>"
        "<json>{}</json>";
    const auto feed = DealFeed::fromReply(reply);
    ASSERT_TRUE(feed);
    ASSERT_EQ(feed->size(), 2u);
    const FeedDeal first = feed->deal(0);
    EXPECT_EQ(first.title, "苹果 15");
    EXPECT_EQ(first.priceText, "12.5");
    EXPECT_EQ(first.coupons[0], "领券|https://q.test/1");
    EXPECT_EQ(first.description, "a b");
    EXPECT_EQ(feed->dealLink(1), "L1");
    // Members missing for a deal read as empty text.
    EXPECT_EQ(feed->deal(1).priceText, "");
    EXPECT_EQ(feed->deal(1).shopText, "");

    // No markers, broken JSON and an array part give no feed. An empty object gives a feed of zero
    // deals.
    EXPECT_FALSE(DealFeed::fromReply("no feed here"));
    EXPECT_FALSE(DealFeed::fromReply("<json>{broken</json>"));
    EXPECT_FALSE(DealFeed::fromReply("<json>[1,2]</json>"));
    EXPECT_EQ(DealFeed::fromReply("<json>{}</json>")->size(), 0u);
}

// Two of the four coupons are empty, and dealLink stays unset.
FeedDeal sampleDeal()
{
    FeedDeal deal;
    deal.title = "苹果 iPhone";
    deal.description = "好价";
    deal.priceText = "5999";
    deal.coupons = {"领券|https://q.test/a", "", "满减|https://q.test/b", ""};
    deal.directLink = "https://go.test/d?id=1";
    return deal;
}

TEST(AlertText, TitleAndBody)
{
    EXPECT_EQ(alertTitle("苹果 512"), "苹果 512 有新的优惠信息");
    // Lines are joined by CRLF: title, description, price, each non-empty coupon, the link label,
    // then the direct link. With only a title set, one empty line stands between the title and the
    // label, and an empty link ends the body.
    EXPECT_EQ(alertBody(sampleDeal()),
              "苹果 iPhone\r\n好价\r\n5999\r\n领券|https://q.test/a\r\n满减|https://q.test/b\r\n"
              "商品链接：\r\nhttps://go.test/d?id=1");
    FeedDeal bare;
    bare.title = "t";
    EXPECT_EQ(alertBody(bare), "t\r\n\r\n商品链接：\r\n");
}

TEST(AlertText, EveryLinkConvertedInTurnAndUnconvertedOnesStay)
{
    // Records the order in which convertAlertLinks asks for links.
    std::vector<std::string> asked;
    // Three replacements: a converted link alone, one built from two empty texts, and a converted
    // link with a password.
    const std::map<std::string, std::string> replacements = {
        {"https://q.test/a", alertLinkReplacement("https://c.test/A", "")},
        {"https://q.test/b", alertLinkReplacement("", "")},
        {"https://go.test/d?id=1", alertLinkReplacement("https://c.test/D", "￥abc￥")},
    };
    // Links are asked in body order, coupons first. The replacement built from empty texts leaves
    // its link as it was, and the password follows the converted direct link on its own line.
    const std::string body = convertAlertLinks(alertBody(sampleDeal()), [&](const std::string& link) {
        asked.push_back(link);
        return replacements.at(link);
    });
    EXPECT_EQ(asked, (std::vector<std::string>{"https://q.test/a", "https://q.test/b", "https://go.test/d?id=1"}));
    EXPECT_EQ(body, "苹果 iPhone\r\n好价\r\n5999\r\n领券|https://c.test/A\r\n满减|https://q.test/b\r\n"
                    "商品链接：\r\nhttps://c.test/D\r\n口令：￥abc￥");
    // alertLink returns the body after the link label, starting with its line break.
    EXPECT_EQ(alertLink(body), "\r\nhttps://c.test/D\r\n口令：￥abc￥");
    // A password alone replaces the link.
    EXPECT_EQ(alertLinkReplacement("", "￥k￥"), "￥k￥");
}

TEST(AlertText, OnlyTheThreeServicesAreChannels)
{
    // Only the three service names followed by "|" count. A name alone, another service or the
    // desktop target do not.
    EXPECT_TRUE(isPushChannel("息知|k"));
    EXPECT_TRUE(isPushChannel("即时达|k"));
    EXPECT_TRUE(isPushChannel("WxPusher|UID_1"));
    EXPECT_FALSE(isPushChannel("电脑端提醒"));
    EXPECT_FALSE(isPushChannel("Bark|k"));
    EXPECT_FALSE(isPushChannel("息知"));
}

} // namespace
} // namespace tessaro::monitor::deal_matching_test
