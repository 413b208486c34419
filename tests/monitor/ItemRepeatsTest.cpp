// The rules of one alert per item: the settings, when a repeat alerts, and
// the line that names the other sites.
#include "monitor/ItemRepeats.h"

#include "settings/Settings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tessaro::monitor::item_repeats_test {
namespace {

TEST(RepeatLimits, ReadFromTheSettingsWithDefaultsForWhatCannotBeUsed)
{
    struct Case {
        std::string lines;
        int hours;
        double drop;
    };
    for (const Case& c : std::vector<Case>{
             {"", 72, 5},
             {"RepeatWindowHours=24\nRepeatDrop=2.5\n", 24, 2.5},
             {"RepeatWindowHours=0\nRepeatDrop=10%\n", 0, 10},
             {"RepeatWindowHours=-1\nRepeatDrop=101\n", 72, 5},
             {"RepeatWindowHours=1.5\nRepeatDrop=五\n", 72, 5},
         }) {
        const RepeatLimits limits = RepeatLimits::fromSettings(settings::Settings::parse("[Settings]\n" + c.lines));
        EXPECT_EQ(limits.windowHours, c.hours) << c.lines;
        EXPECT_EQ(limits.dropPercent, c.drop) << c.lines;
    }
}

TEST(SameItemLine, NamesEachOtherSiteOnceLowestPriceFirst)
{
    EXPECT_EQ(sameItemLine("什么值得买", {}), "");
    EXPECT_EQ(sameItemLine("什么值得买", {{"什么值得买", 80}}), "");
    // The first sighting of a site counts (the newest); a site without a
    // price comes last, named alone.
    EXPECT_EQ(
        sameItemLine(
            "什么值得买",
            {{"值值值", 92}, {"慢慢买", std::nullopt}, {"白菜哦", 89.9}, {"值值值", 70}, {"什么值得买", 1}, {"", 50}}),
        "同款：白菜哦 ¥89.9，值值值 ¥92，慢慢买");
}

TEST(ItemKeys, OneShopItemBehindEachSitesLinkIsOneItem)
{
    FeedDeal a;
    a.directLink = "https://item.jd.com/100012.html?from=smzdm";
    FeedDeal b;
    b.directLink = "https://item.m.jd.com/product/100012.html";
    FeedDeal c;
    c.dealLink = "https://deal.test/p/1";
    EXPECT_EQ(dealItem(a), "jd:100012");
    EXPECT_EQ(dealItem(b), "jd:100012");
    EXPECT_EQ(dealItem(c), "https://deal.test/p/1");
    EXPECT_EQ(dealItem(FeedDeal{}), "");
}

} // namespace
} // namespace tessaro::monitor::item_repeats_test
