#include "app/FirstStartDefaults.h"
#include "app/HeadlessControlState.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace tessaro::app {
namespace {

TEST(HeadlessControlState, StartsInTheDesignedStates)
{
    const HeadlessControlState state;
    EXPECT_EQ(state.text("编辑框搜索词"), "尿不湿");
    EXPECT_EQ(state.text("编辑框价格1"), "0");
    EXPECT_EQ(state.text("编辑框价格2"), "");
    EXPECT_EQ(state.text("编辑框监控价格1"), "0");
    EXPECT_EQ(state.text("编辑框监控频率"), "1");
    EXPECT_EQ(state.text("编辑框自动更新提示次数"), "0");
    EXPECT_EQ(state.text("标签监控平台"), "选择目标：");
    EXPECT_EQ(state.text("按钮搜索"), "搜索");
    EXPECT_EQ(state.text("选择框什么值得买"), "什么值得买");
    EXPECT_EQ(state.text("按钮1"), "测试链接");
    EXPECT_EQ(state.text("状态条1"), "欢迎使用");

    EXPECT_FALSE(state.isChecked("选择框开始监控"));
    EXPECT_FALSE(state.isChecked("选择框淘宝"));
    for (const char* hidden : {"列表框提示词", "图片框载入中", "图片框二维码WP", "编辑框识别id",
                               "编辑框自动更新提示次数"})
        EXPECT_FALSE(state.isVisible(hidden)) << hidden;
    EXPECT_TRUE(state.isVisible("超级列表框2"));
    EXPECT_TRUE(state.isEnabled("按钮搜索"));
    EXPECT_EQ(state.left("图片框载入中"), -888);
    EXPECT_EQ(state.left("按钮搜索"), 763);
    EXPECT_GE(state.left("超级列表框1"), 840);

    EXPECT_EQ(state.kind("超级列表框1"), ControlKind::ReportList);
    EXPECT_EQ(state.kind("超级列表框2"), ControlKind::ReportList);
    EXPECT_EQ(state.kind("时钟开始监控"), ControlKind::Timer);
    EXPECT_EQ(state.kind("状态条1"), ControlKind::StatusBar);
    EXPECT_EQ(state.kind("no such control"), std::nullopt);
}

TEST(HeadlessControlState, ControlOrderFollowsTheWindow)
{
    const HeadlessControlState state;
    const std::vector<std::string> names = state.controlNames();
    EXPECT_EQ(names.front(), "标签监控平台");
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), names.size());
    auto at = [&](const char* name) { return std::find(names.begin(), names.end(), name) - names.begin(); };
    EXPECT_LT(at("选择框聚超值"), at("选择框白菜哦"));
    EXPECT_LT(at("图片框背板"), at("编辑框自动更新提示次数"));
    EXPECT_LT(at("状态条1"), at("超级列表框1"));
    EXPECT_LT(at("超级列表框1"), static_cast<std::ptrdiff_t>(names.size()));
    // Every control Config.data stores is held.
    for (const char* stored : {"编辑框链接", "编辑框识别id", "编辑框监控推送key", "编辑框监控过滤词",
                               "选择框监控筛选价格", "选择框筛选价格", "选择框其它", "超级列表框2"})
        EXPECT_TRUE(state.hasControl(stored)) << stored;
}

TEST(HeadlessControlState, UnknownNamesDoNothingAndReadEmpty)
{
    HeadlessControlState state;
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
    const std::string_view list = "超级列表框2";
    for (const char* cell : {"a", "b", "c", "d"})
        state.appendRow(list, ReportRow{1, {cell}});
    state.setSelectedRow(list, 2);
    state.replaceRow(list, 2, ReportRow{0, {"C", "x"}});
    state.replaceRow(list, 9, ReportRow{0, {"z"}});
    state.removeRow(list, 0);
    EXPECT_EQ(state.selectedRow(list), 1);
    EXPECT_EQ(state.rows(list), (std::vector<ReportRow>{{1, {"b"}}, {0, {"C", "x"}}, {1, {"d"}}}));
    state.removeRow(list, 1);
    EXPECT_EQ(state.selectedRow(list), -1);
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
        workers.emplace_back([&state, t] {
            for (int i = 0; i < 500; ++i) {
                state.appendRow("超级列表框2", ReportRow{t, {std::to_string(i)}});
                state.setText("状态条1", std::to_string(i));
                (void)state.rows("超级列表框2");
            }
        });
    }
    workers.clear();
    EXPECT_EQ(state.rows("超级列表框2").size(), 2000u);
    state.clearRows("超级列表框2");
    EXPECT_TRUE(state.rows("超级列表框2").empty());
}

TEST(FirstStartDefaults, TicksEverySiteAndPlatformOnly)
{
    HeadlessControlState state;
    state.setChecked("选择框开始监控", true);
    state.setChecked("选择框筛选价格", true);
    applyFirstStartDefaults(state);
    for (std::string_view box : SiteCheckBoxes)
        EXPECT_TRUE(state.isChecked(box)) << box;
    for (std::string_view box : PlatformCheckBoxes)
        EXPECT_TRUE(state.isChecked(box)) << box;
    for (const char* box : {"选择框开始监控", "选择框筛选价格", "选择框监控筛选价格"})
        EXPECT_FALSE(state.isChecked(box)) << box;
    EXPECT_EQ(state.text("编辑框搜索词"), "尿不湿");
}

} // namespace
} // namespace tessaro::app
