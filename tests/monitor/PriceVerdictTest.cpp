// The verdict on a deal's price against its item's history: the lows, the
// median, the window of 90 days, and the prices not believed.
#include "monitor/PriceVerdict.h"

#include "client/PriceHistory.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace tessaro::monitor::price_verdict_test {
namespace {

constexpr std::int64_t Day = 24LL * 60 * 60 * 1000;
constexpr std::int64_t Now = 1'800'000'000'000; // the deal's time

constexpr std::string_view A = "白菜哦";
constexpr std::string_view B = "值值值";
constexpr std::string_view C = "慢慢买";

// A price of the history, `daysAgo` days before the deal.
struct Seen {
    double daysAgo;
    double price;
    std::string_view site;
};

struct VerdictCase {
    const char* name;
    std::vector<Seen> history;
    double price;
    std::string_view site;
    PriceVerdict expected;
    const char* text;
};

void PrintTo(const VerdictCase& c, std::ostream* out)
{
    *out << c.name;
}

PriceVerdict verdict(VerdictKind kind, int days, int percent, int daysKnown, PriceOutlier outlier = PriceOutlier::None)
{
    return PriceVerdict{kind, days, percent, daysKnown, outlier};
}

const PriceVerdict Nothing{};
const PriceVerdict FarBelow = verdict(VerdictKind::None, 0, 0, 0, PriceOutlier::FarBelowMedian);
const PriceVerdict OneSite = verdict(VerdictKind::None, 0, 0, 0, PriceOutlier::OneSite);
constexpr auto NewLow = VerdictKind::NewLow;
constexpr auto InDays = VerdictKind::LowestInDays;
constexpr auto BelowMedian = VerdictKind::BelowMedian;
constexpr auto None = VerdictKind::None;

class VerdictTable : public testing::TestWithParam<VerdictCase> {};

TEST_P(VerdictTable, JudgesThePrice)
{
    const VerdictCase& c = GetParam();
    std::vector<PriceSample> samples;
    for (const Seen& seen : c.history)
        samples.push_back(PriceSample{Now - static_cast<std::int64_t>(seen.daysAgo * Day), seen.price, seen.site});
    const PriceVerdict got = priceVerdict(samples, c.price, c.site, Now);
    EXPECT_EQ(got, c.expected) << "kind " << static_cast<int>(got.kind) << ", days " << got.days << ", percent "
                               << got.percent << ", known " << got.daysKnown << ", outlier "
                               << static_cast<int>(got.outlier);
    EXPECT_EQ(got.text(), c.text);
}

INSTANTIATE_TEST_SUITE_P(
    Histories, VerdictTable,
    testing::Values(
        VerdictCase{"NoHistory", {}, 99, A, Nothing, ""},
        // Below all, but 10 days known: the low of those days.
        VerdictCase{"FewDaysKnownGiveTheirLow",
                    {{10, 100, A}, {5, 100, B}, {1, 100, A}},
                    90,
                    B,
                    verdict(InDays, 10, 10, 10),
                    "近10天最低"},
        // 5 days are too few to name; the median still speaks.
        VerdictCase{"TooFewDaysForALow",
                    {{5, 100, A}, {2, 100, B}},
                    88,
                    B,
                    verdict(BelowMedian, 5, 12, 5),
                    "比中位价低12%"},
        VerdictCase{"NewLow",
                    {{30, 100, A}, {20, 95, B}, {10, 98, C}, {1, 100, A}},
                    94,
                    B,
                    verdict(NewLow, 30, 5, 30),
                    "新史低"},
        // Equal to the old low of 40 days ago: lowest since then, not a new low.
        VerdictCase{"TieWithTheOldLowIsNoNewLow",
                    {{40, 89, A}, {30, 100, B}, {20, 99, C}, {1, 100, A}},
                    89,
                    B,
                    verdict(InDays, 40, 10, 40),
                    "近40天最低"},
        VerdictCase{"RecentTieFallsToTheMedian",
                    {{30, 100, A}, {20, 100, B}, {3, 89, C}, {1, 100, A}},
                    89,
                    B,
                    verdict(BelowMedian, 3, 11, 30),
                    "比中位价低11%"},
        VerdictCase{"AtTheMedianSaysNothing",
                    {{30, 100, A}, {20, 110, B}, {2, 95, C}},
                    100,
                    A,
                    verdict(None, 2, 0, 30),
                    ""},
        VerdictCase{"UnderOnePercentBelowTheMedianSaysNothing",
                    {{30, 100, A}, {20, 110, B}, {2, 95, C}},
                    99.5,
                    A,
                    verdict(None, 2, 0, 30),
                    ""},
        // Only the 90 days before the deal count: not older prices, not the
        // deal's own price stored at its time, not a later one.
        VerdictCase{"OnlyTheNinetyDaysBeforeTheDealCount",
                    {{120, 50, B}, {91, 60, C}, {80, 100, A}, {40, 100, B}, {1, 100, C}, {0, 10, A}, {-1, 5, B}},
                    90,
                    A,
                    verdict(NewLow, 80, 10, 80),
                    "新史低"},
        // ¥0.01 30 days ago sets no low and does not count as a day known.
        VerdictCase{"OutlierInTheHistorySetsNoLow",
                    {{30, 0.01, A}, {20, 100, B}, {10, 100, C}, {1, 100, A}},
                    95,
                    B,
                    verdict(NewLow, 20, 5, 20),
                    "新史低"},
        VerdictCase{"OutlierDealIsMarked", {{30, 100, A}, {20, 100, B}, {1, 100, C}}, 0.01, A, FarBelow, "疑似异常价"},
        VerdictCase{"ThirtyPercentOfTheMedianIsBelieved",
                    {{30, 100, A}, {20, 100, B}, {1, 100, C}},
                    30,
                    A,
                    verdict(NewLow, 30, 70, 30),
                    "新史低"},
        // 白菜哦's ¥40 of 10 days ago, while the two others showed ¥100,
        // is not believed: ¥60 is the new low, not the lowest in 10 days.
        VerdictCase{"OneSitePriceInTheHistorySetsNoLow",
                    {{20, 100, A},
                     {20, 100, B},
                     {20, 100, C},
                     {10, 40, A},
                     {11, 100, B},
                     {9, 100, C},
                     {1, 100, A},
                     {1, 100, B}},
                    60,
                    C,
                    verdict(NewLow, 20, 40, 20),
                    "新史低"},
        // The same, with a bogus ¥0.01 of 值值值 beside the ¥40: it does not
        // vouch for it.
        VerdictCase{"ABogusPriceDoesNotVouchForAOneSitePrice",
                    {{20, 100, A},
                     {20, 100, B},
                     {20, 100, C},
                     {10, 40, A},
                     {10, 0.01, B},
                     {11, 100, B},
                     {9, 100, C},
                     {1, 100, A},
                     {1, 100, B}},
                    60,
                    C,
                    verdict(NewLow, 20, 40, 20),
                    "新史低"},
        VerdictCase{"OneSiteDealIsMarked",
                    {{20, 100, B}, {20, 100, C}, {2, 100, B}, {1, 100, C}},
                    45,
                    A,
                    OneSite,
                    "疑似异常价"},
        VerdictCase{"HalfOfTheOtherSitesIsBelieved",
                    {{20, 100, B}, {20, 100, C}, {2, 100, B}, {1, 100, C}},
                    50,
                    A,
                    verdict(NewLow, 20, 50, 20),
                    "新史低"},
        VerdictCase{"OneOtherSiteCannotContradict",
                    {{20, 100, B}, {2, 100, B}, {1, 100, B}},
                    45,
                    A,
                    verdict(NewLow, 20, 55, 20),
                    "新史低"},
        VerdictCase{"OtherSitesOlderThanThreeDaysCannotContradict",
                    {{20, 100, B}, {20, 100, C}, {4, 100, B}, {4, 100, C}},
                    45,
                    A,
                    verdict(NewLow, 20, 55, 20),
                    "新史低"}),
    [](const testing::TestParamInfo<VerdictCase>& info) { return std::string(info.param.name); });

// The service client's history reads as it comes, in any order (the
// store's points are read in the service's store tests).
TEST(PriceVerdictOf, ReadsTheHistoryOfTheServiceClient)
{
    const std::vector<client::PricePoint> points{{Now - Day, 100, "值值值"}, {Now - 20 * Day, 100, "白菜哦"}};
    EXPECT_EQ(priceVerdictOf(points, 90, "白菜哦", Now), verdict(NewLow, 20, 10, 20));
    EXPECT_EQ(priceVerdictOf(points, 0, "白菜哦", Now), Nothing) << "no price, no verdict";
}

} // namespace
} // namespace tessaro::monitor::price_verdict_test
