/*
 * Builds the main window's designed control table once and hands it out by reference. Each entry
 * starts from shown, which copies a name, kind, Place and text into a DesignedControl. hidden,
 * insideCardArea, link and notStored each take that control by value, change one field and return
 * it, so they nest as in insideCardArea(hidden(...)). mainWindowControls keeps the built vector in
 * a function-local static, so the table is made on the first call and every later caller sees the
 * same unchanging vector.
 */
#include "app/MainWindowControls.h"

namespace tessaro::app {

namespace {

// Auxiliary controls sit beyond the window's visible width and are never
// seen; only their names and kinds matter, the tops merely keep them apart.
constexpr int AuxiliaryLeft = 840;

// Pixel rectangle of a control, filled in brace order {left, top, width, height}; an empty {}
// leaves all four at zero, as the timer entry uses.
struct Place {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};

// Only the fields set here come from the table; every other DesignedControl field keeps its
// default, so each entry states just what differs. An omitted text gives the empty string.
DesignedControl shown(const char* name, ControlKind kind, Place place, const char* text = "")
{
    DesignedControl control;
    control.name = name;
    control.kind = kind;
    control.left = place.left;
    control.top = place.top;
    control.width = place.width;
    control.height = place.height;
    control.text = text;
    return control;
}

// Builds the control exactly as shown does and only then clears visible, so a hidden entry keeps
// its place and text.
DesignedControl hidden(const char* name, ControlKind kind, Place place, const char* text = "")
{
    DesignedControl control = shown(name, kind, place, text);
    control.visible = false;
    return control;
}

// The parent is given by the CardArea name, not by a reference to the control, which fits the rule
// that each child of the card area comes directly after it in the table.
DesignedControl insideCardArea(DesignedControl control)
{
    control.parent = CardArea;
    return control;
}

DesignedControl link(DesignedControl control)
{
    control.linkLabel = true;
    return control;
}

// storedExclusions turns each control marked here into a bracketed name; in this table that is
// only 超级列表框1.
DesignedControl notStored(DesignedControl control)
{
    control.stored = false;
    return control;
}

// The list order is the window's control order, so a new control goes where it belongs in that
// order. Its name must equal the matching constant in MainWindowControls.h, since code finds
// controls by those names.
std::vector<DesignedControl> buildMainWindowControls()
{
    using K = ControlKind;
    // The status bar's top is ClientHeight - StatusBarHeight = 800 - 24 = 776, directly under the
    // monitor editor, and its width is ShownWidth, 833. The auxiliary controls start at left 840,
    // beyond the 833 visible pixels.
    return {
        // Site row.
        shown("标签监控平台", K::Label, {2, 0, 60, 24}, "选择目标："),
        shown("选择框聚超值", K::CheckBox, {64, 0, 96, 24}, "聚超值"),
        shown("选择框慢慢买", K::CheckBox, {160, 0, 96, 24}, "慢慢买"),
        shown("选择框什么值得买", K::CheckBox, {256, 0, 96, 24}, "什么值得买"),
        shown("选择框没得比", K::CheckBox, {352, 0, 96, 24}, "没得比"),
        shown("选择框值值值", K::CheckBox, {448, 0, 96, 24}, "值值值"),
        shown("选择框白菜哦", K::CheckBox, {544, 0, 96, 24}, "白菜哦"),
        shown("编辑框搜索词", K::EditBox, {640, 0, 120, 24}, "尿不湿"),
        shown("按钮搜索", K::Button, {763, 3, 56, 39}, "搜索"),
        // Platform row and price filter.
        shown("标签电商平台", K::Label, {2, 24, 60, 24}, "电商平台："),
        shown("选择框淘宝", K::CheckBox, {64, 24, 96, 24}, "淘宝"),
        shown("选择框京东", K::CheckBox, {160, 24, 96, 24}, "京东"),
        shown("选择框拼多多", K::CheckBox, {256, 24, 96, 24}, "拼多多"),
        shown("选择框天猫超市", K::CheckBox, {352, 24, 96, 24}, "天猫超市"),
        shown("选择框其它", K::CheckBox, {448, 24, 96, 24}, "其它"),
        shown("选择框筛选价格", K::CheckBox, {544, 24, 96, 24}, "筛选价格："),
        shown("编辑框价格1", K::EditBox, {640, 26, 48, 20}, "0"),
        shown("标签价格1", K::Label, {688, 24, 24, 24}, "-"),
        shown("编辑框价格2", K::EditBox, {712, 26, 48, 20}),
        hidden("列表框提示词", K::ListBox, {632, 64, 120, 128}),
        // The card area and its own children; the card template lies in it
        // too.
        shown("图片框背板", K::PictureBox, {-7, 48, 831, 560}),
        insideCardArea(hidden("编辑框自动更新提示次数", K::EditBox, {0, 0, 48, 24}, "0")),
        insideCardArea(shown("时钟开始监控", K::Timer, {})),
        shown("纵向滚动条1", K::ScrollBar, {799, 50, 20, 550}),
        hidden("图片框载入中", K::PictureBox, {-888, 49, 960, 560}),
        hidden("图片框二维码WP", K::PictureBox, {240, 352, 224, 224}),
        // Monitor editor and monitor list.
        shown("标签监控关键词", K::Label, {3, 616, 56, 24}, "监控词："),
        shown("编辑框监控关键词", K::EditBox, {59, 616, 168, 24}),
        shown("标签监控关键词1", K::Label, {3, 640, 48, 24}, "过滤词："),
        shown("编辑框监控过滤词", K::EditBox, {59, 640, 168, 24}),
        shown("选择框监控筛选价格", K::CheckBox, {3, 672, 96, 24}, "筛选价格："),
        shown("编辑框监控价格1", K::EditBox, {99, 670, 48, 24}, "0"),
        shown("标签价格2", K::Label, {147, 671, 24, 24}, "-"),
        shown("编辑框监控价格2", K::EditBox, {171, 670, 53, 24}),
        shown("标签推送端", K::Label, {3, 696, 48, 24}, "推送："),
        shown("编辑框监控推送key", K::EditBox, {59, 696, 141, 24}),
        link(shown("标签问号1", K::Label, {201, 696, 24, 24}, "？")),
        shown("标签监控频率", K::Label, {3, 721, 48, 24}, "频率/分："),
        shown("编辑框监控频率", K::EditBox, {59, 723, 56, 23}, "1"),
        shown("按钮加入监控", K::Button, {119, 721, 107, 55}, "加入监控"),
        shown("选择框开始监控", K::CheckBox, {8, 752, 104, 24}, "开始监控"),
        shown("超级列表框2", K::ReportList, {232, 616, 592, 160}),
        hidden("编辑框识别id", K::EditBox, {272, 648, 504, 40}),
        shown("状态条1", K::StatusBar, {0, ClientHeight - StatusBarHeight, ShownWidth, StatusBarHeight},
              "欢迎使用"),
        // Auxiliary controls.
        notStored(shown("超级列表框1", K::ReportList, {AuxiliaryLeft, 0, 400, 40})),
        shown("超文本浏览框商品列表", K::WebBrowser, {AuxiliaryLeft, 48, 831, 560}),
        shown("超文本浏览框取目标链接", K::WebBrowser, {AuxiliaryLeft, 610, 248, 480}),
        shown("超文本浏览框取目标链接1", K::WebBrowser, {AuxiliaryLeft, 650, 400, 40}),
        shown("标签添加列表框", K::Label, {AuxiliaryLeft, 690, 120, 24}),
        shown("标签载入超文本浏览框", K::Label, {AuxiliaryLeft, 714, 120, 24}),
        shown("标签载入超文本浏览框1", K::Label, {AuxiliaryLeft, 738, 120, 24}),
        shown("标签载入提示窗口", K::Label, {AuxiliaryLeft, 762, 120, 24}),
        shown("按钮1", K::Button, {AuxiliaryLeft, 690, 96, 28}, "测试链接"),
        shown("编辑框链接", K::EditBox, {AuxiliaryLeft, 720, 400, 24}),
        shown("按钮2", K::Button, {AuxiliaryLeft, 748, 96, 28}),
    };
}

} // namespace

const std::vector<DesignedControl>& mainWindowControls()
{
    // C++ runs this initializer exactly once, even when the first calls come from several threads
    // at the same time. The vector lives until the program ends, so the returned reference never
    // dangles.
    static const std::vector<DesignedControl> controls = buildMainWindowControls();
    return controls;
}

} // namespace tessaro::app
