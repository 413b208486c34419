/*
 * Builds a second main-window table of ControlSpec entries. Each entry records only a name, kind,
 * starting text, visibility and left position, and every control is enabled. Unlike the
 * DesignedControl table, this one lists the card template's controls inline after the card area,
 * and it keeps no top, size, parent or stored flag. mainWindowControls builds the vector on its
 * first call and returns that same vector on every later one.
 */
#include "app/MainWindowLayout.h"

namespace tessaro::app {

namespace {

// Auxiliary controls sit beyond the window's visible width (833 pixels) and
// are never seen; their exact places do not matter as long as they stay there.
constexpr int AuxiliaryLeft = 840;

// Fills ControlSpec by aggregate position (name, kind, text, visible, left, enabled). Because name
// and text are both std::string, reordering those fields in ControlSpec would still compile but
// would silently swap them.
ControlSpec shown(const char* name, ControlKind kind, int left, const char* text = "")
{
    return ControlSpec{name, kind, text, true, left, true};
}

// Differs from shown only in visible; enabled stays true here too, so no entry in this table
// starts disabled.
ControlSpec hidden(const char* name, ControlKind kind, int left, const char* text = "")
{
    return ControlSpec{name, kind, text, false, left, true};
}

// Each left is relative to the control's parent, which this table does not record; the parent is
// known only from the comments and the order. The site and platform rows use the same lefts, 64,
// 160, 256, 352, 448 and 544, so their check boxes line up in columns.
std::vector<ControlSpec> buildMainWindowControls()
{
    using K = ControlKind;
    // The auxiliary entries all share left 840 and differ only in name, kind and text, since their
    // places matter only in staying out of the 833-pixel view.
    return {
        // Site row.
        shown("标签监控平台", K::Label, 2, "选择目标："),
        shown("选择框聚超值", K::CheckBox, 64, "聚超值"),
        shown("选择框慢慢买", K::CheckBox, 160, "慢慢买"),
        shown("选择框什么值得买", K::CheckBox, 256, "什么值得买"),
        shown("选择框没得比", K::CheckBox, 352, "没得比"),
        shown("选择框值值值", K::CheckBox, 448, "值值值"),
        shown("选择框白菜哦", K::CheckBox, 544, "白菜哦"),
        shown("编辑框搜索词", K::EditBox, 640, "尿不湿"),
        shown("按钮搜索", K::Button, 763, "搜索"),
        // Platform row and price filter.
        shown("标签电商平台", K::Label, 2, "电商平台："),
        shown("选择框淘宝", K::CheckBox, 64, "淘宝"),
        shown("选择框京东", K::CheckBox, 160, "京东"),
        shown("选择框拼多多", K::CheckBox, 256, "拼多多"),
        shown("选择框天猫超市", K::CheckBox, 352, "天猫超市"),
        shown("选择框其它", K::CheckBox, 448, "其它"),
        shown("选择框筛选价格", K::CheckBox, 544, "筛选价格："),
        shown("编辑框价格1", K::EditBox, 640, "0"),
        shown("标签价格1", K::Label, 688, "-"),
        shown("编辑框价格2", K::EditBox, 712),
        hidden("列表框提示词", K::ListBox, 632),
        // The card area with its children; places of the children are
        // relative to it, those of 标签复制文案 and 标签高度 to 图片框子主体.
        shown("图片框背板", K::PictureBox, -7),
        hidden("编辑框自动更新提示次数", K::EditBox, 0, "0"),
        shown("时钟开始监控", K::Timer, 0),
        hidden("图片框子主体", K::PictureBox, 5),
        shown("图片框商品主图", K::PictureBox, 10),
        shown("标签商品标题", K::Label, 168, "标题"),
        shown("标签平台", K::Label, 649, "平台"),
        shown("标签序号", K::Label, 136, "序号"),
        shown("标签商品价格", K::Label, 136, "商品价格"),
        shown("标签商品链接1", K::Label, 570, "满200元减28元"),
        shown("标签商品直达链接", K::Label, 733, "直达链接"),
        shown("标签商品信息", K::Label, 137, "商品信息"),
        shown("标签商品链接2", K::Label, 477, "券链接2"),
        shown("标签商品链接3", K::Label, 382, "券链接3"),
        shown("标签商品链接4", K::Label, 294, "券链接4"),
        shown("标签更新时间", K::Label, 552, "更新时间"),
        shown("标签复制文案", K::Label, 655, "复制文案"),
        shown("标签高度", K::Label, 5),
        shown("纵向滚动条1", K::ScrollBar, 799),
        hidden("图片框载入中", K::PictureBox, -888),
        hidden("图片框二维码WP", K::PictureBox, 240),
        // Monitor editor and monitor list.
        shown("标签监控关键词", K::Label, 3, "监控词："),
        shown("编辑框监控关键词", K::EditBox, 59),
        shown("标签监控关键词1", K::Label, 3, "过滤词："),
        shown("编辑框监控过滤词", K::EditBox, 59),
        shown("选择框监控筛选价格", K::CheckBox, 3, "筛选价格："),
        shown("编辑框监控价格1", K::EditBox, 99, "0"),
        shown("标签价格2", K::Label, 147, "-"),
        shown("编辑框监控价格2", K::EditBox, 171),
        shown("标签推送端", K::Label, 3, "推送："),
        shown("编辑框监控推送key", K::EditBox, 59),
        shown("标签问号1", K::Label, 201, "？"),
        shown("标签监控频率", K::Label, 3, "频率/分："),
        shown("编辑框监控频率", K::EditBox, 59, "1"),
        shown("按钮加入监控", K::Button, 119, "加入监控"),
        shown("选择框开始监控", K::CheckBox, 8, "开始监控"),
        shown("超级列表框2", K::ReportList, 232),
        hidden("编辑框识别id", K::EditBox, 272),
        shown("状态条1", K::StatusBar, 0, "欢迎使用"),
        // Auxiliary controls.
        shown("超级列表框1", K::ReportList, AuxiliaryLeft),
        shown("超文本浏览框商品列表", K::WebBrowser, AuxiliaryLeft),
        shown("超文本浏览框取目标链接", K::WebBrowser, AuxiliaryLeft),
        shown("超文本浏览框取目标链接1", K::WebBrowser, AuxiliaryLeft),
        shown("标签添加列表框", K::Label, AuxiliaryLeft),
        shown("标签载入超文本浏览框", K::Label, AuxiliaryLeft),
        shown("标签载入超文本浏览框1", K::Label, AuxiliaryLeft),
        shown("标签载入提示窗口", K::Label, AuxiliaryLeft),
        shown("按钮1", K::Button, AuxiliaryLeft, "测试链接"),
        shown("编辑框链接", K::EditBox, AuxiliaryLeft),
        shown("按钮2", K::Button, AuxiliaryLeft),
    };
}

} // namespace

const std::vector<ControlSpec>& mainWindowControls()
{
    // Built once, on the first call, even if several threads make that call at the same time; the
    // returned reference stays valid for the program's lifetime.
    static const std::vector<ControlSpec> controls = buildMainWindowControls();
    return controls;
}

} // namespace tessaro::app
