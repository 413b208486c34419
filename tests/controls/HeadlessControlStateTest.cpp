/*
 * Checks the headless control state on its own. A default-built HeadlessControlState starts with
 * the designed texts, check and visibility states, left positions and kinds. Its controlNames
 * keeps the window's order with no name listed twice and holds the controls the settings file
 * stores. Every accessor accepts unknown names: writes to them are ignored and reads give neutral
 * values. Row edits carry a list's selection along with its row, and appends and text writes from
 * several threads at once lose nothing; each test builds its own state, so none depends on
 * another.
 */
#include "controls/HeadlessControlState.h"
#include "controls/MainWindowControls.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace tessaro::controls::headless_control_state_test {
namespace {

TEST(HeadlessControlState, StartsInTheDesignedStates)
{
    // Default construction alone gives the designed first state; no first-start defaults are
    // applied, so the platform box below reads unticked.
    const HeadlessControlState state;
    EXPECT_EQ(state.text(controls::KeywordBox), "尿不湿");
    EXPECT_EQ(state.text(controls::LowerPriceBox), "0");
    EXPECT_EQ(state.text(controls::UpperPriceBox), "");
    EXPECT_EQ(state.text(controls::MonitorMinPriceBox), "0");
    EXPECT_EQ(state.text(controls::IntervalBox), "1");
    EXPECT_EQ(state.text(controls::UpdateNoticeCountBox), "0");
    EXPECT_EQ(state.text(controls::SiteRowLabel), "选择目标：");
    EXPECT_EQ(state.text(controls::SearchButton), "搜索");
    EXPECT_EQ(state.text(controls::ShenmezhidemaiBox), "什么值得买");
    EXPECT_EQ(state.text(controls::TestLinkButton), "测试链接");
    EXPECT_EQ(state.text(controls::MainStatusBar), "欢迎使用");

    EXPECT_FALSE(state.isChecked(controls::StartMonitoringBox));
    EXPECT_FALSE(state.isChecked(controls::TaobaoBox));
    // A control can be hidden and still hold text: the notice count box reads "0" above yet is
    // listed here as hidden.
    for (const char* hidden : {controls::SuggestionListBox, controls::LoadingPicture, controls::WxPusherQrPicture,
                               controls::MachineIdBox, controls::UpdateNoticeCountBox})
        EXPECT_FALSE(state.isVisible(hidden)) << hidden;
    EXPECT_TRUE(state.isVisible(controls::MonitorReportList));
    EXPECT_TRUE(state.isEnabled(controls::SearchButton));
    // The loading picture starts far off to the left, out of sight; the desktop window test
    // expects it at -40 once the window has started.
    EXPECT_EQ(state.left(controls::LoadingPicture), -888);
    EXPECT_EQ(state.left(controls::SearchButton), 763);
    // Only a lower bound is pinned for the result list: it lies at x 840 or further right.
    EXPECT_GE(state.left(controls::ResultReportList), 840);

    EXPECT_EQ(state.kind(controls::ResultReportList), ControlKind::ReportList);
    EXPECT_EQ(state.kind(controls::MonitorReportList), ControlKind::ReportList);
    EXPECT_EQ(state.kind(controls::MonitorTimer), ControlKind::Timer);
    EXPECT_EQ(state.kind(controls::MainStatusBar), ControlKind::StatusBar);
    // kind returns an optional, so a missing control is told apart from every real kind instead of
    // falling back to one.
    EXPECT_EQ(state.kind("no such control"), std::nullopt);
}

TEST(HeadlessControlState, ControlOrderFollowsTheWindow)
{
    const HeadlessControlState state;
    const std::vector<std::string> names = state.controlNames();
    EXPECT_EQ(names.front(), controls::SiteRowLabel);
    // Copying the names into a set drops repeats; equal sizes mean no name appears twice.
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), names.size());
    // at gives a name's index, or names.size() when std::find finds nothing, so an absent name
    // sorts after every present one.
    auto at = [&](const char* name) { return std::find(names.begin(), names.end(), name) - names.begin(); };
    EXPECT_LT(at(controls::JuchaozhiBox), at(controls::BaicaioBox));
    EXPECT_LT(at(controls::CardArea), at(controls::UpdateNoticeCountBox));
    EXPECT_LT(at(controls::MainStatusBar), at(controls::ResultReportList));
    // Compared with the size, this passes only if the result list is present at all, since an
    // absent name gets exactly names.size().
    EXPECT_LT(at(controls::ResultReportList), static_cast<std::ptrdiff_t>(names.size()));
    // Every control Config.data stores is held.
    for (const char* stored : {controls::LinkBox, controls::MachineIdBox, controls::PushKeyBox,
                               controls::ExcludeWordsBox, controls::MonitorPriceSwitch, controls::PriceSwitch,
                               controls::OtherPlatformBox, controls::MonitorReportList})
        EXPECT_TRUE(state.hasControl(stored)) << stored;
}

TEST(HeadlessControlState, UnknownNamesDoNothingAndReadEmpty)
{
    HeadlessControlState state;
    // Writes to a name the state does not hold are ignored rather than adding a control, as the
    // hasControl check below shows.
    state.setText("没有", "x");
    state.setChecked("没有", true);
    state.appendRow("没有", ReportRow{1, {"a"}});
    EXPECT_FALSE(state.hasControl("没有"));
    EXPECT_EQ(state.text("没有"), "");
    EXPECT_FALSE(state.isChecked("没有"));
    // Reads of an unknown name give neutral values: empty text, unticked, selection 0, no rows,
    // hidden and left 0.
    EXPECT_EQ(state.selection("没有"), 0);
    EXPECT_TRUE(state.rows("没有").empty());
    EXPECT_FALSE(state.isVisible("没有"));
    EXPECT_EQ(state.left("没有"), 0);
}

TEST(HeadlessControlState, RowEditsKeepTheSelectionOnItsRow)
{
    HeadlessControlState state;
    const std::string_view list = controls::MonitorReportList;
    for (const char* cell : {"a", "b", "c", "d"})
        state.appendRow(list, ReportRow{1, {cell}});
    // Trace: rows a b c d, with row 2 (c) selected.
    state.setSelectedRow(list, 2);
    // Replacing the selected row keeps the selection at index 2, even though the new row has
    // another first field and two cells.
    state.replaceRow(list, 2, ReportRow{0, {"C", "x"}});
    // Index 9 is past the four rows, so this replace changes nothing.
    state.replaceRow(list, 9, ReportRow{0, {"z"}});
    // Removing row 0 shifts the rest up, so the selection follows c from index 2 to 1.
    state.removeRow(list, 0);
    EXPECT_EQ(state.selectedRow(list), 1);
    EXPECT_EQ(state.rows(list), (std::vector<ReportRow>{{1, {"b"}}, {0, {"C", "x"}}, {1, {"d"}}}));
    // Removing the selected row itself leaves no selection, read as -1.
    state.removeRow(list, 1);
    EXPECT_EQ(state.selectedRow(list), -1);
    // A negative index removes nothing, and selecting index 7 of two rows leaves no selection
    // either.
    state.removeRow(list, -1);
    state.setSelectedRow(list, 7);
    EXPECT_EQ(state.selectedRow(list), -1);
    EXPECT_EQ(state.rows(list).size(), 2u);
}

TEST(HeadlessControlState, RowsFromManyThreads)
{
    HeadlessControlState state;
    std::vector<std::jthread> workers;
    // Four threads each append 500 rows while also writing the status text and reading the list,
    // so 2000 rows must arrive.
    for (int t = 0; t < 4; ++t) {
        workers.emplace_back([&state, t] {
            for (int i = 0; i < 500; ++i) {
                state.appendRow(controls::MonitorReportList, ReportRow{t, {std::to_string(i)}});
                state.setText(controls::MainStatusBar, std::to_string(i));
                (void)state.rows(controls::MonitorReportList);
            }
        });
    }
    // Destroying the std::jthread objects joins every worker, so all appends have finished before
    // the count is read.
    workers.clear();
    EXPECT_EQ(state.rows(controls::MonitorReportList).size(), 2000u);
    state.clearRows(controls::MonitorReportList);
    EXPECT_TRUE(state.rows(controls::MonitorReportList).empty());
}

} // namespace
} // namespace tessaro::controls::headless_control_state_test
