/*
 * Checks the two deal filters against worked cases. passesPriceFilter takes a deal's price text
 * and the lower and upper bound texts as typed, and each PriceCase records whether the deal is
 * kept; numberFromText's reading of a leading number is checked on its own. passesPlatformFilter
 * learns which boxes are ticked through the ControlState it is handed, so TickedBoxes stands in
 * for the window with nothing but a set of box names. Each PlatformCase pairs a platform text with
 * a ticked set and the expected outcome.
 */
#include "controls/ControlState.h"
#include "controls/MainWindowControls.h"
#include "search/PlatformFilter.h"
#include "search/PriceFilter.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace tessaro::search::filter_test {
namespace {

// An empty bound means no bound on that side, as the NoBounds case shows; passes is whether the
// deal is kept.
struct PriceCase {
    const char* name;
    std::string price;
    std::string lower;
    std::string upper;
    bool passes;
};

// gtest prints a parameter through a PrintTo found beside its type, so a failing case is shown by
// its name rather than as raw bytes.
void PrintTo(const PriceCase& c, std::ostream* os)
{
    *os << c.name;
}

class PriceFilter : public testing::TestWithParam<PriceCase> {};

TEST_P(PriceFilter, KeepsPricesWithinTheBounds)
{
    const PriceCase& c = GetParam();
    // The bound texts are read for their leading number: "12.5abc" counts as 12.5, " 5" as 5, ".6"
    // as 0.6 and "-1" as -1, text with no number counts as 0, and "1e3" counts as 1, so a price of
    // 2 fails that upper bound.
    EXPECT_EQ(passesPriceFilter(c.price, c.lower, c.upper), c.passes)
        << c.price << " [" << c.lower << ", " << c.upper << "]";
}

// On the price side the first number counts, after any words or currency sign: "2件7.5折 到手价300" is
// read as 2 and passes an upper bound of 5. Commas join digit groups ("1,299" is 1299), full-width
// digits count ("９９" is 99), equality passes, and a text with no digit passes even the impossible
// bounds 100 and 1. Comparisons allow a small tolerance: 10.00000005 passes an upper bound of 10,
// 10.0000002 does not.
INSTANTIATE_TEST_SUITE_P(
    Cases, PriceFilter,
    testing::Values(
        PriceCase{"EqualToUpperBound", "¥99.9包邮", "0", "99.9", true},
        PriceCase{"AboveUpperBound", "¥99.9包邮", "0", "99", false}, PriceCase{"NoBounds", "¥99.9包邮", "", "", true},
        PriceCase{"BelowLowerBound", "¥99.9包邮", "100", "", false},
        PriceCase{"EqualToLowerBound", "¥99.9包邮", "99.9", "", true},
        PriceCase{"NoDigitPassesAnyBounds", "券后价", "100", "1", true},
        PriceCase{"FullWidthDigitsCount", "９９元", "100", "", false},
        PriceCase{"CurrencySignAndWordsBeforeThePrice", "券后¥89.9", "10", "100", true},
        PriceCase{"ThousandsSeparatorJoinsTheGroups", "到手价：1,299元", "1000", "1299", true},
        PriceCase{"ThousandsSeparatorJoinsTheGroupsHigh", "1,299", "0", "1000", false},
        PriceCase{"FirstNumberCounts", "2件7.5折 到手价300", "0", "5", true},
        PriceCase{"TrailingDot", "99.元", "99", "99", true},
        PriceCase{"WithinTolerance", "10.00000005", "", "10", true},
        PriceCase{"BeyondTolerance", "10.0000002", "", "10", false},
        PriceCase{"BoundWithTrailingText", "12.5元", "12.5abc", "", true},
        PriceCase{"BoundWithTrailingTextAbove", "12.5元", "12.6abc", "", false},
        PriceCase{"BoundNotANumberIsZero", "5", "abc", "4", false},
        PriceCase{"BoundNotANumberIsZeroLower", "5", "abc", "", true},
        PriceCase{"BoundLeadingBlank", "4", " 5", "", false}, PriceCase{"BoundLeadingDot", "0.5", ".6", "", false},
        PriceCase{"BoundNegative", "0", "-1", "", true}, PriceCase{"BoundExponentIgnored", "2", "", "1e3", false},
        PriceCase{"HugePriceAboveAnyBound", std::string(400, '9'), "", "1e300", false}),
    [](const testing::TestParamInfo<PriceCase>& info) { return std::string(info.param.name); });

// Leading blanks and a sign are accepted and trailing text is ignored; a lone sign or dot, like an
// empty text, reads as 0.
TEST(NumberFromText, ReadsTheLeadingNumber)
{
    EXPECT_DOUBLE_EQ(numberFromText("12abc"), 12);
    EXPECT_DOUBLE_EQ(numberFromText("  -3.25元"), -3.25);
    EXPECT_DOUBLE_EQ(numberFromText("+7"), 7);
    EXPECT_DOUBLE_EQ(numberFromText("abc"), 0);
    EXPECT_DOUBLE_EQ(numberFromText("-"), 0);
    EXPECT_DOUBLE_EQ(numberFromText("."), 0);
    EXPECT_DOUBLE_EQ(numberFromText(""), 0);
}

// Check boxes by their designed names; every other control is absent.
class TickedBoxes final : public controls::ControlState {
public:
    explicit TickedBoxes(std::set<std::string, std::less<>> ticked) : ticked_(std::move(ticked)) {}

    // The std::less<> comparator lets contains look up a string_view without building a string.
    bool isChecked(std::string_view name) const override { return ticked_.contains(name); }

    // Every other member reports no control and drops writes, so the filter under test can learn
    // nothing but which boxes are ticked.
    std::vector<std::string> controlNames() const override { return {}; }
    bool hasControl(std::string_view) const override { return false; }
    std::string text(std::string_view) const override { return {}; }
    void setText(std::string_view, std::string_view) override {}
    void setChecked(std::string_view, bool) override {}
    int selection(std::string_view) const override { return 0; }
    void setSelection(std::string_view, int) override {}
    std::vector<controls::ReportRow> rows(std::string_view) const override { return {}; }
    void appendRow(std::string_view, const controls::ReportRow&) override {}
    void clearRows(std::string_view) override {}
    void replaceRow(std::string_view, int, const controls::ReportRow&) override {}
    void removeRow(std::string_view, int) override {}
    int selectedRow(std::string_view) const override { return -1; }
    void setSelectedRow(std::string_view, int) override {}
    bool isVisible(std::string_view) const override { return false; }
    void setVisible(std::string_view, bool) override {}
    bool isEnabled(std::string_view) const override { return false; }
    void setEnabled(std::string_view, bool) override {}
    int left(std::string_view) const override { return 0; }
    void setLeft(std::string_view, int) override {}

private:
    std::set<std::string, std::less<>> ticked_;
};

struct PlatformCase {
    const char* name;
    std::string platformText;
    std::set<std::string, std::less<>> ticked;
    bool passes;
};

void PrintTo(const PlatformCase& c, std::ostream* os)
{
    *os << c.name;
}

class PlatformFilter : public testing::TestWithParam<PlatformCase> {};

TEST_P(PlatformFilter, FollowsTheFirstRowThatApplies)
{
    const PlatformCase& c = GetParam();
    EXPECT_EQ(passesPlatformFilter(c.platformText, TickedBoxes(c.ticked)), c.passes) << c.platformText;
}

const std::set<std::string, std::less<>> AllButOther{controls::TaobaoBox, controls::JdBox, controls::PinduoduoBox,
                                                     controls::TmallSupermarketBox};

// The rows as the cases show them: 天猫超市 passes with the 淘宝 or the 天猫超市 box, 天猫 only with 淘宝, 聚划算
// with 淘宝 or 天猫超市 but not Other, 京东 and 拼多多 only with their own boxes, and an unlisted shop such
// as 考拉海购 only with Other, not even with all the rest ticked. Only the first row that applies
// counts: "淘宝京东" is judged as 淘宝, so ticking 京东 alone drops it.
INSTANTIATE_TEST_SUITE_P(
    Rows, PlatformFilter,
    testing::Values(
        PlatformCase{"TaobaoTicked", "淘宝 没得比", {controls::TaobaoBox}, true},
        PlatformCase{"TaobaoNotTicked",
                     "淘宝 没得比",
                     {controls::JdBox, controls::TmallSupermarketBox, controls::OtherPlatformBox},
                     false},
        PlatformCase{"TmallSupermarketByTaobao", "天猫超市 什么值得买 ", {controls::TaobaoBox}, true},
        PlatformCase{"TmallSupermarketByItsOwnBox", "天猫超市 什么值得买 ", {controls::TmallSupermarketBox}, true},
        PlatformCase{"TmallSupermarketByNeither",
                     "天猫超市 什么值得买 ",
                     {controls::JdBox, controls::OtherPlatformBox},
                     false},
        PlatformCase{"TmallByTaobao", "天猫 慢慢买", {controls::TaobaoBox}, true},
        PlatformCase{"TmallNeverByTmallSupermarket", "天猫 慢慢买", {controls::TmallSupermarketBox}, false},
        PlatformCase{"TmallNeverByOther", "天猫 慢慢买", {controls::OtherPlatformBox}, false},
        PlatformCase{"JuhuasuanNotByOther", "聚划算 白菜哦", {controls::OtherPlatformBox}, false},
        PlatformCase{"JuhuasuanByTaobao", "聚划算 白菜哦", {controls::TaobaoBox}, true},
        PlatformCase{"JuhuasuanByTmallSupermarket", "聚划算 白菜哦", {controls::TmallSupermarketBox}, true},
        PlatformCase{"JdTicked", "京东 什么值得买 ", {controls::JdBox}, true},
        PlatformCase{"JdNotByOther", "京东 什么值得买 ", {controls::OtherPlatformBox}, false},
        PlatformCase{"PinduoduoTicked", "拼多多 聚超值", {controls::PinduoduoBox}, true},
        PlatformCase{"PinduoduoNotTicked",
                     "拼多多 聚超值",
                     {controls::TaobaoBox, controls::JdBox, controls::TmallSupermarketBox, controls::OtherPlatformBox},
                     false},
        PlatformCase{"KaolaByOther", "考拉海购 值值值", {controls::OtherPlatformBox}, true},
        PlatformCase{"KaolaNotByTheOthers", "考拉海购 值值值", AllButOther, false},
        PlatformCase{"TaobaoRowWinsOverJd", "淘宝京东 没得比", {controls::JdBox}, false}),
    [](const testing::TestParamInfo<PlatformCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace tessaro::search::filter_test
