/*
 * Holds the main window's design table, built once on first use as a static vector of
 * DesignedControl. Each entry is made by shown or hidden from a name constant, a kind, a Place and
 * an optional text. Wrappers such as insideCardArea, link and notStored then adjust one field each
 * on the returned copy. The table's order is the order the window creates its controls, so a
 * parent must come before its children.
 */
#include "controls/MainWindowControls.h"

namespace tessaro::controls {

namespace {

// Auxiliary controls sit beyond the window's visible width and are never
// seen; only their names and kinds matter, the tops merely keep them apart.
constexpr int AuxiliaryLeft = 840;

// Aggregate geometry, so a braced list reads {left, top, width, height}. An empty {} gives all
// zeros, as the timer uses.
struct Place {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};

// Fills only name, kind, geometry and text. Every other field keeps the default of
// DesignedControl. An omitted text becomes the empty string.
DesignedControl shown(std::string_view name, ControlKind kind, Place place, const char* text = "")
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

// Same as shown, but the control starts hidden.
DesignedControl hidden(std::string_view name, ControlKind kind, Place place, const char* text = "")
{
    DesignedControl control = shown(name, kind, place, text);
    control.visible = false;
    return control;
}

// The parent is given by name. The factory looks it up among the window's existing children, so
// the card area entry must precede this one.
DesignedControl insideCardArea(DesignedControl control)
{
    control.parent = CardArea;
    return control;
}

// Marks the control as a clickable link label. The control is taken by value and returned changed,
// so the wrappers nest freely.
DesignedControl link(DesignedControl control)
{
    control.linkLabel = true;
    return control;
}

// Clears the stored flag of the control; the table applies it only to the result table.
DesignedControl notStored(DesignedControl control)
{
    control.stored = false;
    return control;
}

// Site and platform checkboxes sit on 96-pixel steps from x = 64 (64, 160, 256, and so on), with
// rows 24 pixels apart at y = 0 and y = 24. The card area starts at y = 48 under them, and the
// monitor editor starts at y = 616.
std::vector<DesignedControl> buildMainWindowControls()
{
    using K = ControlKind;
    // The status bar's place works out to {0, 776, 833, 24}: ClientHeight 800 minus
    // StatusBarHeight 24 gives the top, and ShownWidth gives the width. The auxiliary controls all
    // share left 840, past ShownWidth, so none of them is on screen.
    return {
        // Site row.
        shown(SiteRowLabel, K::Label, {2, 0, 60, 24}, "选择目标："),
        shown(JuchaozhiBox, K::CheckBox, {64, 0, 96, 24}, "聚超值"),
        shown(ManmanbuyBox, K::CheckBox, {160, 0, 96, 24}, "慢慢买"),
        shown(ShenmezhidemaiBox, K::CheckBox, {256, 0, 96, 24}, "什么值得买"),
        shown(MeidebiBox, K::CheckBox, {352, 0, 96, 24}, "没得比"),
        shown(ZhizhizhiBox, K::CheckBox, {448, 0, 96, 24}, "值值值"),
        shown(BaicaioBox, K::CheckBox, {544, 0, 96, 24}, "白菜哦"),
        shown(KeywordBox, K::EditBox, {640, 0, 120, 24}, "尿不湿"),
        shown(SearchButton, K::Button, {763, 3, 56, 39}, "搜索"),
        // Platform row and price filter.
        shown(PlatformRowLabel, K::Label, {2, 24, 60, 24}, "电商平台："),
        shown(TaobaoBox, K::CheckBox, {64, 24, 96, 24}, "淘宝"),
        shown(JdBox, K::CheckBox, {160, 24, 96, 24}, "京东"),
        shown(PinduoduoBox, K::CheckBox, {256, 24, 96, 24}, "拼多多"),
        shown(TmallSupermarketBox, K::CheckBox, {352, 24, 96, 24}, "天猫超市"),
        shown(OtherPlatformBox, K::CheckBox, {448, 24, 96, 24}, "其它"),
        shown(PriceSwitch, K::CheckBox, {544, 24, 96, 24}, "筛选价格："),
        shown(LowerPriceBox, K::EditBox, {640, 26, 48, 20}, "0"),
        shown(PriceDashLabel, K::Label, {688, 24, 24, 24}, "-"),
        shown(UpperPriceBox, K::EditBox, {712, 26, 48, 20}),
        hidden(SuggestionListBox, K::ListBox, {632, 64, 120, 128}),
        // The card area and its own children; the card template lies in it
        // too.
        shown(CardArea, K::PictureBox, {-7, 48, 831, 560}),
        insideCardArea(hidden(UpdateNoticeCountBox, K::EditBox, {0, 0, 48, 24}, "0")),
        insideCardArea(shown(MonitorTimer, K::Timer, {})),
        shown(CardScrollBar, K::ScrollBar, {799, 50, 20, 550}),
        hidden(LoadingPicture, K::PictureBox, {-888, 49, 960, 560}),
        hidden(WxPusherQrPicture, K::PictureBox, {240, 352, 224, 224}),
        // Monitor editor and monitor list.
        shown(MonitorWordsLabel, K::Label, {3, 616, 56, 24}, "监控词："),
        shown(MonitorWordsBox, K::EditBox, {59, 616, 168, 24}),
        shown(ExcludeWordsLabel, K::Label, {3, 640, 48, 24}, "过滤词："),
        shown(ExcludeWordsBox, K::EditBox, {59, 640, 168, 24}),
        shown(MonitorPriceSwitch, K::CheckBox, {3, 672, 96, 24}, "筛选价格："),
        shown(MonitorMinPriceBox, K::EditBox, {99, 670, 48, 24}, "0"),
        shown(MonitorPriceDashLabel, K::Label, {147, 671, 24, 24}, "-"),
        shown(MonitorMaxPriceBox, K::EditBox, {171, 670, 53, 24}),
        shown(PushKeyLabel, K::Label, {3, 696, 48, 24}, "推送："),
        shown(PushKeyBox, K::EditBox, {59, 696, 141, 24}),
        link(shown(PushKeyHelpLabel, K::Label, {201, 696, 24, 24}, "？")),
        shown(IntervalLabel, K::Label, {3, 721, 48, 24}, "频率/分："),
        shown(IntervalBox, K::EditBox, {59, 723, 56, 23}, "1"),
        shown(AddMonitorButton, K::Button, {119, 721, 107, 55}, "加入监控"),
        shown(StartMonitoringBox, K::CheckBox, {8, 752, 104, 24}, "开始监控"),
        shown(MonitorReportList, K::ReportList, {232, 616, 592, 160}),
        hidden(MachineIdBox, K::EditBox, {272, 648, 504, 40}),
        shown(MainStatusBar, K::StatusBar, {0, ClientHeight - StatusBarHeight, ShownWidth, StatusBarHeight},
              "欢迎使用"),
        // Auxiliary controls.
        notStored(shown(ResultReportList, K::ReportList, {AuxiliaryLeft, 0, 400, 40})),
        shown(ProductListWebBrowser, K::WebBrowser, {AuxiliaryLeft, 48, 831, 560}),
        shown(LinkTargetWebBrowser, K::WebBrowser, {AuxiliaryLeft, 610, 248, 480}),
        shown(LinkTargetWebBrowser1, K::WebBrowser, {AuxiliaryLeft, 650, 400, 40}),
        shown(AddListBoxLabel, K::Label, {AuxiliaryLeft, 690, 120, 24}),
        shown(LoadBrowserLabel, K::Label, {AuxiliaryLeft, 714, 120, 24}),
        shown(LoadBrowserLabel1, K::Label, {AuxiliaryLeft, 738, 120, 24}),
        shown(LoadPopupLabel, K::Label, {AuxiliaryLeft, 762, 120, 24}),
        shown(TestLinkButton, K::Button, {AuxiliaryLeft, 690, 96, 28}, "测试链接"),
        shown(LinkBox, K::EditBox, {AuxiliaryLeft, 720, 400, 24}),
        shown(RelativeTimeButton, K::Button, {AuxiliaryLeft, 748, 96, 28}),
    };
}

} // namespace

// The function-local static is initialised once, in a thread-safe way, on the first call. The
// returned reference stays valid for the rest of the program.
const std::vector<DesignedControl>& mainWindowControls()
{
    static const std::vector<DesignedControl> controls = buildMainWindowControls();
    return controls;
}

} // namespace tessaro::controls
