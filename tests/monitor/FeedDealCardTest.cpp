// The platform a monitored deal's card shows: the shop and the site as a
// search card shows them, never the class the matching works with.
#include "monitor/FeedDealCard.h"

#include "monitor/DealFeed.h"

#include <gtest/gtest.h>

#include <string>

namespace tessaro::monitor::feed_deal_card_test {
namespace {

struct CardPlatformCase {
    const char* name;
    const char* shopText;
    const char* siteText;
    const char* shown;
};

class CardPlatformTable : public testing::TestWithParam<CardPlatformCase> {};

TEST_P(CardPlatformTable, ShowsTheShopAndTheSite)
{
    FeedDeal deal;
    deal.shopText = GetParam().shopText;
    deal.siteText = GetParam().siteText;
    EXPECT_EQ(feedDealCardPlatform(deal), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CardPlatformTable,
    testing::Values(
        // The class of this shop is "淘宝|天猫超市".
        CardPlatformCase{"Supermarket", "天猫超市", "白菜哦", "天猫超市 白菜哦"},
        CardPlatformCase{"SiteSuffixAsTheSearchHasIt", "京东", "什么值得买", "京东 什么值得买 "},
        CardPlatformCase{"ShopBlanksRemoved", " 淘宝 精选　", "没得比", "淘宝精选 没得比"},
        CardPlatformCase{"OtherShopKeepsItsName", "亚马逊", "慢慢买", "亚马逊 慢慢买"},
        CardPlatformCase{"NoShopShowsTheClass", "", "值值值", "其它 值值值"},
        CardPlatformCase{"UnknownSiteAfterABlank", "拼多多", "别的站", "拼多多 别的站"},
        CardPlatformCase{"NoSite", "京东", "", "京东"},
        CardPlatformCase{"SiteTrimmed", "京东", " 聚超值 ", "京东 聚超值"}),
    [](const testing::TestParamInfo<CardPlatformCase>& info) { return std::string(info.param.name); });

TEST(CardPrice, WearsTheHistoricLowMarkTheServiceGave)
{
    const std::optional<DealFeed> feed =
        DealFeed::fromReply(R"(<json>{"biaoti":["a","b","c"],"jiage":["89","99",""],"shidi":["1","","1"]}</json>)");
    ASSERT_TRUE(feed);
    EXPECT_EQ(feedDealCardPrice(feed->deal(0)), "89  史低");
    EXPECT_EQ(feedDealCardPrice(feed->deal(1)), "99");
    EXPECT_EQ(feedDealCardPrice(feed->deal(2)), "史低");
    // A feed without the member marks nothing.
    const std::optional<DealFeed> plain = DealFeed::fromReply(R"(<json>{"biaoti":["a"],"jiage":["89"]}</json>)");
    ASSERT_TRUE(plain);
    EXPECT_FALSE(plain->deal(0).historicLow);
}

} // namespace
} // namespace tessaro::monitor::feed_deal_card_test
