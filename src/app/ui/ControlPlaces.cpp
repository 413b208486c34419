/*
 * Gives the parent, top, width and height of each control the main window builds, looked up by its
 * object name in a constant table of name and place pairs. The table is grouped by the window's
 * rows: the site row, the platform row and price filter, the card area, the monitor editor and
 * list, the status bar, and then auxiliary controls. Parents are given by name. Window stands for
 * the main window and CardArea for the card area control, which is itself an entry placed in the
 * window. The status bar entry is derived from the header's constants: top 800 − 24 = 776, width
 * 833, height 24, so it lies directly under the monitor editor.
 */
#include "app/ui/ControlPlaces.h"

#include <array>
#include <utility>

namespace tessaro::app::ui {

namespace {

using Entry = std::pair<std::string_view, ControlPlace>;

// Parent of every control placed directly in the window; ControlPlace reads an empty parent as the
// window itself.
constexpr std::string_view Window{};
// Must equal the name of the card-area entry in the table so that a parent given by this name can
// be found. Only 编辑框自动更新提示次数 and 时钟开始监控 use it, and the 时钟开始监控 entry has zero size.
constexpr std::string_view CardArea = "图片框背板";

// Auxiliary controls lie beyond the shown width; only their names and kinds
// matter, the tops merely keep them apart.
constexpr std::array places{
    // Site row.
    Entry{"标签监控平台", {Window, 0, 60, 24}},
    Entry{"选择框聚超值", {Window, 0, 96, 24}},
    Entry{"选择框慢慢买", {Window, 0, 96, 24}},
    Entry{"选择框什么值得买", {Window, 0, 96, 24}},
    Entry{"选择框没得比", {Window, 0, 96, 24}},
    Entry{"选择框值值值", {Window, 0, 96, 24}},
    Entry{"选择框白菜哦", {Window, 0, 96, 24}},
    Entry{"编辑框搜索词", {Window, 0, 120, 24}},
    Entry{"按钮搜索", {Window, 3, 56, 39}},
    // Platform row and price filter.
    Entry{"标签电商平台", {Window, 24, 60, 24}},
    Entry{"选择框淘宝", {Window, 24, 96, 24}},
    Entry{"选择框京东", {Window, 24, 96, 24}},
    Entry{"选择框拼多多", {Window, 24, 96, 24}},
    Entry{"选择框天猫超市", {Window, 24, 96, 24}},
    Entry{"选择框其它", {Window, 24, 96, 24}},
    Entry{"选择框筛选价格", {Window, 24, 96, 24}},
    Entry{"编辑框价格1", {Window, 26, 48, 20}},
    Entry{"标签价格1", {Window, 24, 24, 24}},
    Entry{"编辑框价格2", {Window, 26, 48, 20}},
    Entry{"列表框提示词", {Window, 64, 120, 128}},
    // The card area and the children that are no part of the card template.
    Entry{"图片框背板", {Window, 48, 831, 560}},
    Entry{"编辑框自动更新提示次数", {CardArea, 0, 48, 24}},
    Entry{"时钟开始监控", {CardArea, 0, 0, 0}},
    Entry{"纵向滚动条1", {Window, 50, 20, 550}},
    Entry{"图片框载入中", {Window, 49, 960, 560}},
    Entry{"图片框二维码WP", {Window, 352, 224, 224}},
    // Monitor editor and monitor list.
    Entry{"标签监控关键词", {Window, 616, 56, 24}},
    Entry{"编辑框监控关键词", {Window, 616, 168, 24}},
    Entry{"标签监控关键词1", {Window, 640, 48, 24}},
    Entry{"编辑框监控过滤词", {Window, 640, 168, 24}},
    Entry{"选择框监控筛选价格", {Window, 672, 96, 24}},
    Entry{"编辑框监控价格1", {Window, 670, 48, 24}},
    Entry{"标签价格2", {Window, 671, 24, 24}},
    Entry{"编辑框监控价格2", {Window, 670, 53, 24}},
    Entry{"标签推送端", {Window, 696, 48, 24}},
    Entry{"编辑框监控推送key", {Window, 696, 141, 24}},
    Entry{"标签问号1", {Window, 696, 24, 24}},
    Entry{"标签监控频率", {Window, 721, 48, 24}},
    Entry{"编辑框监控频率", {Window, 723, 56, 23}},
    Entry{"按钮加入监控", {Window, 721, 107, 55}},
    Entry{"选择框开始监控", {Window, 752, 104, 24}},
    Entry{"超级列表框2", {Window, 616, 592, 160}},
    Entry{"编辑框识别id", {Window, 648, 504, 40}},
    Entry{"状态条1", {Window, ClientHeight - StatusBarHeight, ShownWidth, StatusBarHeight}},
    // Auxiliary controls.
    Entry{"超级列表框1", {Window, 0, 400, 40}},
    Entry{"超文本浏览框商品列表", {Window, 48, 831, 560}},
    Entry{"超文本浏览框取目标链接", {Window, 610, 400, 40}},
    Entry{"超文本浏览框取目标链接1", {Window, 650, 400, 40}},
    Entry{"标签添加列表框", {Window, 690, 120, 24}},
    Entry{"标签载入超文本浏览框", {Window, 714, 120, 24}},
    Entry{"标签载入超文本浏览框1", {Window, 738, 120, 24}},
    Entry{"标签载入提示窗口", {Window, 762, 120, 24}},
    Entry{"按钮1", {Window, 690, 96, 28}},
    Entry{"编辑框链接", {Window, 720, 400, 24}},
    Entry{"按钮2", {Window, 748, 96, 28}},
};

} // namespace

// Scans the table linearly and returns the first entry whose name is exactly equal to `name`, by
// value. A card-template control, or any name that is not listed, reaches the nullopt at the end.
std::optional<ControlPlace> controlPlace(std::string_view name)
{
    for (const Entry& entry : places)
        if (entry.first == name)
            return entry.second;
    return std::nullopt;
}

} // namespace tessaro::app::ui
