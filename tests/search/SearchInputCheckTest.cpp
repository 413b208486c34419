/*
 * Checks the search input rules against a table of cases. Each case fills a headless control state
 * with a keyword, the BaicaioBox tick, the price switch and two bound texts, then compares the
 * message from searchInputProblem with the expected one; an empty string means the search may go
 * ahead. Separate tests fix which texts isPriceBound accepts and which reply status texts
 * resultPageFailure reports.
 */
#include "search/SearchInputCheck.h"

#include "controls/HeadlessControlState.h"
#include "controls/MainWindowControls.h"
#include "search/PriceFilter.h"
#include "search/ResultPageFailure.h"
#include "search/SiteId.h"

#include <gtest/gtest.h>

#include <string>

namespace tessaro::search::search_input_check_test {
namespace {

// One row of the table. Its name becomes the test-name suffix, so it must be unique and made of
// letters, digits or underscores. Its problem is the exact message expected, or empty when nothing
// blocks the search.
struct InputCase {
    const char* name;
    std::string keyword;
    bool anySite;
    bool priceSwitch;
    std::string lower;
    std::string upper;
    std::string problem;
};

class SearchInputCheckTest : public testing::TestWithParam<InputCase> {};

TEST_P(SearchInputCheckTest, NamesWhatCannotBeSearched)
{
    const InputCase& c = GetParam();
    controls::HeadlessControlState controls;
    controls.setText(controls::KeywordBox, c.keyword);
    controls.setChecked(controls::BaicaioBox, c.anySite);
    controls.setChecked(controls::PriceSwitch, c.priceSwitch);
    controls.setText(controls::LowerPriceBox, c.lower);
    controls.setText(controls::UpperPriceBox, c.upper);
    EXPECT_EQ(searchInputProblem(controls), c.problem);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SearchInputCheckTest,
    testing::Values(
        InputCase{"Searchable", "尿不湿", true, true, "50", "100", ""},
        InputCase{"EmptyKeyword", "", true, false, "", "", "请先输入想要搜索的关键词"},
        InputCase{"BlankKeyword", "  \u3000 ", true, false, "", "", "请先输入想要搜索的关键词"},
        InputCase{"NoSite", "尿不湿", false, false, "", "", "请至少选择一个搜索目标"},
        InputCase{"LowerNotANumber", "尿不湿", true, true, "1oo", "", "最低价格“1oo”不是数字，请重新输入"},
        InputCase{"UpperNotANumber", "尿不湿", true, true, "", "9元", "最高价格“9元”不是数字，请重新输入"},
        InputCase{"LowerAboveUpper", "尿不湿", true, true, "100", "50", "最低价格高于最高价格，请重新输入"},
        InputCase{"EqualBounds", "尿不湿", true, true, "50", "50", ""},
        InputCase{"EmptyBoundsAreOpen", "尿不湿", true, true, "", "", ""},
        // Unticked, the boxes are not used, so whatever they hold is fine.
        InputCase{"BoundsIgnoredWhenOff", "尿不湿", true, false, "1oo", "abc", ""}),
    [](const testing::TestParamInfo<InputCase>& info) { return std::string(info.param.name); });

TEST(PriceBoundTest, IsANumberAndNothingElse)
{
    // Accepted: surrounding blanks, a leading sign, and a point with digits on only one side.
    // Rejected: a lone point, a currency sign or unit, a second point, or an inner blank.
    for (const char* bound : {"12", " 9.9 ", ".5", "5.", "0", "+3", "-1"})
        EXPECT_TRUE(isPriceBound(bound)) << bound;
    for (const char* bound : {"", " ", "1oo", "12元", "¥12", ".", "1.2.3", "1 2"})
        EXPECT_FALSE(isPriceBound(bound)) << bound;
}

TEST(ResultPageFailureTest, NamesFailedRequestsAndErrorReplies)
{
    const auto failure = [](std::string status, std::string readFailure = {}) {
        util::PageReply reply;
        reply.statusText = std::move(status);
        reply.readFailure = std::move(readFailure);
        return resultPageFailure(reply);
    };
    // 200 and 304 give an empty string, and any other status text comes back unchanged. A read
    // failure is returned even when the status is 200 OK.
    EXPECT_EQ(failure("200 OK"), "");
    EXPECT_EQ(failure("304 Not Modified"), "");
    EXPECT_EQ(failure("404 Not Found"), "404 Not Found");
    EXPECT_EQ(failure("503 Service Unavailable"), "503 Service Unavailable");
    EXPECT_EQ(failure("711 发送请求失败!"), "711 发送请求失败!");
    EXPECT_EQ(failure("712 服务器未响应!"), "712 服务器未响应!");
    EXPECT_EQ(failure("200 OK", "713 读取数据失败!"), "713 读取数据失败!");
}

} // namespace
} // namespace tessaro::search::search_input_check_test
