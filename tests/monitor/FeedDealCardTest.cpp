// The platform a monitored deal's card shows: the shop and the site as a
// search card shows them, never the class the matching works with.
#include "monitor/FeedDealCard.h"

#include <gtest/gtest.h>

#include <string>

namespace tessaro::monitor {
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

} // namespace
} // namespace tessaro::monitor
