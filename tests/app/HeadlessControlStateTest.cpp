/*
 * Checks the state object that stands in for the main window's controls: that it starts with the
 * designed texts, ticks, visibility, positions and kinds; that its control list has no duplicates
 * and keeps window order; and that unknown names are ignored on write and read as empty. Further
 * tests check that row edits move the selection with its row, that appends from four threads are
 * all kept, and that applyFirstStartDefaults ticks only the site and platform boxes.
 */
#include "app/FirstStartDefaults.h"
#include "app/HeadlessControlState.h"
#include "app/MainWindowControls.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace tessaro::app::headless_control_state_test {
namespace {

TEST(HeadlessControlState, StartsInTheDesignedStates)
{
    const HeadlessControlState state;
    EXPECT_EQ(state.text(app::KeywordBox), "尿不湿");
    EXPECT_EQ(state.text(app::LowerPriceBox), "0");
    EXPECT_EQ(state.text(app::UpperPriceBox), "");
    EXPECT_EQ(state.text(app::MonitorMinPriceBox), "0");
    EXPECT_EQ(state.text(app::IntervalBox), "1");
    EXPECT_EQ(state.text(app::UpdateNoticeCountBox), "0");
    EXPECT_EQ(state.text(app::SiteRowLabel), "选择目标：");
    EXPECT_EQ(state.text(app::SearchButton), "搜索");
    EXPECT_EQ(state.text(app::ShenmezhidemaiBox), "什么值得买");
    EXPECT_EQ(state.text(app::TestLinkButton), "测试链接");
    EXPECT_EQ(state.text(app::MainStatusBar), "欢迎使用");

    EXPECT_FALSE(state.isChecked(app::StartMonitoringBox));
    EXPECT_FALSE(state.isChecked(app::TaobaoBox));
    for (const char* hidden : {app::SuggestionListBox, app::LoadingPicture, app::WxPusherQrPicture, app::MachineIdBox,
                               app::UpdateNoticeCountBox})
        EXPECT_FALSE(state.isVisible(hidden)) << hidden;
    EXPECT_TRUE(state.isVisible(app::MonitorReportList));
    EXPECT_TRUE(state.isEnabled(app::SearchButton));
    EXPECT_EQ(state.left(app::LoadingPicture), -888);
    EXPECT_EQ(state.left(app::SearchButton), 763);
    EXPECT_GE(state.left(app::ResultReportList), 840);

    EXPECT_EQ(state.kind(app::ResultReportList), ControlKind::ReportList);
    EXPECT_EQ(state.kind(app::MonitorReportList), ControlKind::ReportList);
    EXPECT_EQ(state.kind(app::MonitorTimer), ControlKind::Timer);
    EXPECT_EQ(state.kind(app::MainStatusBar), ControlKind::StatusBar);
    // kind is the one reader that reports an unknown name as nullopt rather than an empty default.
    EXPECT_EQ(state.kind("no such control"), std::nullopt);
}

TEST(HeadlessControlState, ControlOrderFollowsTheWindow)
{
    const HeadlessControlState state;
    const std::vector<std::string> names = state.controlNames();
    EXPECT_EQ(names.front(), app::SiteRowLabel);
    // A set drops repeats, so equal sizes prove that no control name appears twice.
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), names.size());
    auto at = [&](const char* name) { return std::find(names.begin(), names.end(), name) - names.begin(); };
    EXPECT_LT(at(app::JuchaozhiBox), at(app::BaicaioBox));
    EXPECT_LT(at(app::CardArea), at(app::UpdateNoticeCountBox));
    EXPECT_LT(at(app::MainStatusBar), at(app::ResultReportList));
    // std::find returns end for a missing name, whose index equals the size, so this also checks
    // that ResultReportList is listed at all.
    EXPECT_LT(at(app::ResultReportList), static_cast<std::ptrdiff_t>(names.size()));
    // Every control Config.data stores is held.
    for (const char* stored : {app::LinkBox, app::MachineIdBox, app::PushKeyBox, app::ExcludeWordsBox, app::MonitorPriceSwitch,
                               app::PriceSwitch, app::OtherPlatformBox, app::MonitorReportList})
        EXPECT_TRUE(state.hasControl(stored)) << stored;
}

TEST(HeadlessControlState, UnknownNamesDoNothingAndReadEmpty)
{
    HeadlessControlState state;
    // Writes to a name that is not a control are silently dropped and create nothing, which the
    // hasControl check below confirms.
    state.setText("没有", "x");
    state.setChecked("没有", true);
    state.appendRow("没有", ReportRow{1, {"a"}});
    EXPECT_FALSE(state.hasControl("没有"));
    EXPECT_EQ(state.text("没有"), "");
    EXPECT_FALSE(state.isChecked("没有"));
    EXPECT_EQ(state.selection("没有"), 0);
    EXPECT_TRUE(state.rows("没有").empty());
    EXPECT_FALSE(state.isVisible("没有"));
    EXPECT_EQ(state.left("没有"), 0);
}

TEST(HeadlessControlState, RowEditsKeepTheSelectionOnItsRow)
{
    HeadlessControlState state;
    const std::string_view list = app::MonitorReportList;
    for (const char* cell : {"a", "b", "c", "d"})
        state.appendRow(list, ReportRow{1, {cell}});
    state.setSelectedRow(list, 2);
    // Replacing index 2 swaps the row in place; index 9 lies past the end of the four rows and is
    // ignored.
    state.replaceRow(list, 2, ReportRow{0, {"C", "x"}});
    state.replaceRow(list, 9, ReportRow{0, {"z"}});
    // Trace: rows a b C d, row 2 selected; removing row 0 leaves b C d, and the selection moves to
    // 1 so it stays on C.
    state.removeRow(list, 0);
    EXPECT_EQ(state.selectedRow(list), 1);
    EXPECT_EQ(state.rows(list), (std::vector<ReportRow>{{1, {"b"}}, {0, {"C", "x"}}, {1, {"d"}}}));
    // Removing the selected row clears the selection to -1 rather than moving it to a neighbour.
    state.removeRow(list, 1);
    EXPECT_EQ(state.selectedRow(list), -1);
    // Index -1 and the out-of-range 7 are both ignored, so two rows stay and nothing is selected.
    state.removeRow(list, -1);
    state.setSelectedRow(list, 7);
    EXPECT_EQ(state.selectedRow(list), -1);
    EXPECT_EQ(state.rows(list).size(), 2u);
}

TEST(HeadlessControlState, RowsFromManyThreads)
{
    HeadlessControlState state;
    std::vector<std::jthread> workers;
    for (int t = 0; t < 4; ++t) {
        // Each of the four workers appends 500 rows, sets the status text and reads the rows,
        // mixing writers and readers on the same list.
        workers.emplace_back([&state, t] {
            for (int i = 0; i < 500; ++i) {
                state.appendRow(app::MonitorReportList, ReportRow{t, {std::to_string(i)}});
                state.setText(app::MainStatusBar, std::to_string(i));
                (void)state.rows(app::MonitorReportList);
            }
        });
    }
    // Destroying the jthreads joins them, so every append has finished before the count below.
    workers.clear();
    // 4 threads × 500 rows = 2000; any fewer means appends were lost between threads.
    EXPECT_EQ(state.rows(app::MonitorReportList).size(), 2000u);
    state.clearRows(app::MonitorReportList);
    EXPECT_TRUE(state.rows(app::MonitorReportList).empty());
}

TEST(FirstStartDefaults, TicksEverySiteAndPlatformOnly)
{
    HeadlessControlState state;
    state.setChecked(app::StartMonitoringBox, true);
    state.setChecked(app::PriceSwitch, true);
    // StartMonitoringBox and PriceSwitch were ticked just before, so the checks below show the
    // defaults untick them rather than leaving them as found.
    applyFirstStartDefaults(state);
    for (std::string_view box : SiteCheckBoxes)
        EXPECT_TRUE(state.isChecked(box)) << box;
    for (std::string_view box : PlatformCheckBoxes)
        EXPECT_TRUE(state.isChecked(box)) << box;
    for (const char* box : {app::StartMonitoringBox, app::PriceSwitch, app::MonitorPriceSwitch})
        EXPECT_FALSE(state.isChecked(box)) << box;
    EXPECT_EQ(state.text(app::KeywordBox), "尿不湿");
}

} // namespace
} // namespace tessaro::app::headless_control_state_test
