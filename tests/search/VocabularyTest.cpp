/*
 * Pins the fixed lookup tables the search code shares with the main window: the deal-site table,
 * the shop-platform table and the result-column headers. Each table entry ties an id to its
 * Chinese name and its enum name, and some entries also tie it to the name of a check box in
 * controls. The tests check both the entries and the lookups that lead from text back to an id;
 * text matching no entry gives std::nullopt.
 */
#include "controls/MainWindowControls.h"
#include "search/ResultColumn.h"
#include "search/ShopPlatform.h"
#include "search/SiteId.h"

#include <gtest/gtest.h>

namespace tessaro::search::vocabulary_test {
namespace {

TEST(SiteTable, HoldsTheSixSitesInOrderWithTheirSuffixes)
{
    ASSERT_EQ(siteTable.size(), 6u);
    // Entry i must hold the id whose integer value is i, so the table's order follows the enum's
    // order.
    for (int i = 0; i < SiteCount; ++i)
        EXPECT_EQ(static_cast<int>(siteTable[static_cast<std::size_t>(i)].id), i);

    const SiteInfo& smzdm = siteInfo(SiteId::Shenmezhidemai);
    EXPECT_EQ(smzdm.name, "什么值得买");
    EXPECT_EQ(smzdm.checkBoxName, controls::ShenmezhidemaiBox);
    EXPECT_EQ(smzdm.platformSuffix, " 什么值得买 "); // the only suffix with a blank after it
    EXPECT_EQ(smzdm.enumName, "Shenmezhidemai");
    EXPECT_EQ(siteInfo(SiteId::Juchaozhi).platformSuffix, " 聚超值");
    EXPECT_EQ(siteInfo(SiteId::Manmanbuy).checkBoxName, controls::ManmanbuyBox);
    // Every other suffix is one blank followed by the name, and every check-box name is "选择框"
    // followed by the name; a new site must follow both patterns.
    for (const SiteInfo& info : siteTable) {
        if (info.id != SiteId::Shenmezhidemai) {
            EXPECT_EQ(info.platformSuffix, " " + std::string(info.name));
        }
        EXPECT_EQ(info.checkBoxName, "选择框" + std::string(info.name));
    }
}

TEST(SiteTable, LooksSitesUpByChineseOrEnumName)
{
    for (const SiteInfo& info : siteTable) {
        EXPECT_EQ(siteByName(info.name), info.id);
        EXPECT_EQ(siteByEnumName(info.enumName), info.id);
        EXPECT_EQ(parseSiteId(info.name), info.id);
        EXPECT_EQ(parseSiteId(info.enumName), info.id);
    }
    // parseSiteId accepts either form and matches the enum name without regard to case, as the
    // lowercase "zhizhizhi" shows; it does not trim, so a trailing blank fails, and a prefix such
    // as "Baicai" matches nothing.
    EXPECT_EQ(parseSiteId("zhizhizhi"), SiteId::Zhizhizhi);
    // siteByName takes only the Chinese name, so an enum-style name gives nothing.
    EXPECT_EQ(siteByName("Baicaio"), std::nullopt);
    EXPECT_EQ(parseSiteId("什么值得买 "), std::nullopt);
    EXPECT_EQ(parseSiteId(""), std::nullopt);
    EXPECT_EQ(parseSiteId("Baicai"), std::nullopt);
}

TEST(ShopPlatformTable, HoldsTheFivePlatformsWithLookups)
{
    ASSERT_EQ(shopPlatformTable.size(), 5u);
    EXPECT_EQ(shopPlatformInfo(ShopPlatform::Taobao).checkBoxName, controls::TaobaoBox);
    EXPECT_EQ(shopPlatformInfo(ShopPlatform::Jd).name, "京东");
    EXPECT_EQ(shopPlatformInfo(ShopPlatform::Pinduoduo).checkBoxName, controls::PinduoduoBox);
    EXPECT_EQ(shopPlatformInfo(ShopPlatform::TmallSupermarket).checkBoxName, controls::TmallSupermarketBox);
    EXPECT_EQ(shopPlatformInfo(ShopPlatform::Other).name, "其它");
    for (const ShopPlatformInfo& info : shopPlatformTable) {
        EXPECT_EQ(shopPlatformInfo(info.id).id, info.id);
        EXPECT_EQ(parseShopPlatform(info.name), info.id);
        EXPECT_EQ(parseShopPlatform(info.enumName), info.id);
    }
    // Enum names match regardless of case here too, while Chinese names must be exact, so "其他"
    // beside the table's "其它" is refused, as is "天猫" for the Tmall supermarket entry.
    EXPECT_EQ(shopPlatformByEnumName("TMALLSUPERMARKET"), ShopPlatform::TmallSupermarket);
    EXPECT_EQ(parseShopPlatform("天猫"), std::nullopt);
    EXPECT_EQ(parseShopPlatform("其他"), std::nullopt);
}

TEST(ResultColumns, HeaderTextsAreTheTableOnes)
{
    // Headers are indexed by ResultColumn, and the link and link-title columns are consecutive, so
    // CouponUrl1 + 3 is the fourth link column.
    EXPECT_EQ(resultColumnHeaders[ResultColumn::RowNumber], "No.");
    EXPECT_EQ(resultColumnHeaders[ResultColumn::PriceText], "价格3");
    EXPECT_EQ(resultColumnHeaders[ResultColumn::UpdateTime], "更新时间");
    EXPECT_EQ(resultColumnHeaders[ResultColumn::PlatformText], "平台5");
    EXPECT_EQ(resultColumnHeaders[ResultColumn::CouponUrl1], "链接1 8");
    EXPECT_EQ(resultColumnHeaders[ResultColumn::CouponUrl1 + 1], "链接2 9");
    EXPECT_EQ(resultColumnHeaders[ResultColumn::CouponUrl1 + 3], "链接4");
    EXPECT_EQ(resultColumnHeaders[ResultColumn::CouponText1 + 3], "链接4标题");
    EXPECT_EQ(resultColumnHeaders[ResultColumn::PictureUrl], "商品主图16");
    EXPECT_EQ(resultColumnHeaders[ResultColumn::TrueDirectLink], "真直链18");
    EXPECT_EQ(resultColumnHeaders[ResultColumn::ConvertedLink], "转后链接");
}

} // namespace
} // namespace tessaro::search::vocabulary_test
