#pragma once

#include "controls/DesignedControl.h"

#include <vector>

namespace tessaro::controls {

/// The client size of the main window: designed 2004 pixels wide, set to 833
/// when it is created so that only controls left of x = 833 are seen.
inline constexpr int DesignedWidth = 2004;
inline constexpr int ShownWidth = 833;
/// The client height: the monitor editor ends at y = 776 and the status bar
/// lies under it.
inline constexpr int ClientHeight = 800;
/// The height of the status bar, docked at the bottom edge.
inline constexpr int StatusBarHeight = 24;

// The designed name of every control of the main window, in the table's
// order. Code names a control by these constants only, so that a misspelt
// name fails to compile instead of finding nothing. They are character
// arrays, so a name stands wherever a string literal would.

// Site row.
inline constexpr char SiteRowLabel[] = "标签监控平台";
inline constexpr char JuchaozhiBox[] = "选择框聚超值";
inline constexpr char ManmanbuyBox[] = "选择框慢慢买";
inline constexpr char ShenmezhidemaiBox[] = "选择框什么值得买";
inline constexpr char MeidebiBox[] = "选择框没得比";
inline constexpr char ZhizhizhiBox[] = "选择框值值值";
inline constexpr char BaicaioBox[] = "选择框白菜哦";
inline constexpr char KeywordBox[] = "编辑框搜索词";
inline constexpr char SearchButton[] = "按钮搜索";
// Platform row and price filter.
inline constexpr char PlatformRowLabel[] = "标签电商平台";
inline constexpr char TaobaoBox[] = "选择框淘宝";
inline constexpr char JdBox[] = "选择框京东";
inline constexpr char PinduoduoBox[] = "选择框拼多多";
inline constexpr char TmallSupermarketBox[] = "选择框天猫超市";
inline constexpr char OtherPlatformBox[] = "选择框其它";
inline constexpr char PriceSwitch[] = "选择框筛选价格";
inline constexpr char LowerPriceBox[] = "编辑框价格1";
inline constexpr char PriceDashLabel[] = "标签价格1";
inline constexpr char UpperPriceBox[] = "编辑框价格2";
/// The suggestion list under the keyword box.
inline constexpr char SuggestionListBox[] = "列表框提示词";
/// The card area, which the card template is designed inside, and its own
/// children.
inline constexpr char CardArea[] = "图片框背板";
inline constexpr char UpdateNoticeCountBox[] = "编辑框自动更新提示次数";
inline constexpr char MonitorTimer[] = "时钟开始监控";
inline constexpr char CardScrollBar[] = "纵向滚动条1";
inline constexpr char LoadingPicture[] = "图片框载入中";
/// The QR code for subscribing to the WxPusher application.
inline constexpr char WxPusherQrPicture[] = "图片框二维码WP";
// Monitor editor and monitor list.
inline constexpr char MonitorWordsLabel[] = "标签监控关键词";
inline constexpr char MonitorWordsBox[] = "编辑框监控关键词";
inline constexpr char ExcludeWordsLabel[] = "标签监控关键词1";
inline constexpr char ExcludeWordsBox[] = "编辑框监控过滤词";
inline constexpr char MonitorPriceSwitch[] = "选择框监控筛选价格";
inline constexpr char MonitorMinPriceBox[] = "编辑框监控价格1";
inline constexpr char MonitorPriceDashLabel[] = "标签价格2";
inline constexpr char MonitorMaxPriceBox[] = "编辑框监控价格2";
inline constexpr char PushKeyLabel[] = "标签推送端";
inline constexpr char PushKeyBox[] = "编辑框监控推送key";
/// The question mark beside the push key box; a click opens the help.
inline constexpr char PushKeyHelpLabel[] = "标签问号1";
inline constexpr char IntervalLabel[] = "标签监控频率";
inline constexpr char IntervalBox[] = "编辑框监控频率";
inline constexpr char AddMonitorButton[] = "按钮加入监控";
inline constexpr char StartMonitoringBox[] = "选择框开始监控";
inline constexpr char MonitorReportList[] = "超级列表框2";
inline constexpr char MachineIdBox[] = "编辑框识别id";
inline constexpr char MainStatusBar[] = "状态条1";
// Auxiliary controls.
/// The result table of one search.
inline constexpr char ResultReportList[] = "超级列表框1";
inline constexpr char ProductListWebBrowser[] = "超文本浏览框商品列表";
/// The hidden browser of direct-link resolution.
inline constexpr char LinkTargetWebBrowser[] = "超文本浏览框取目标链接";
inline constexpr char LinkTargetWebBrowser1[] = "超文本浏览框取目标链接1";
inline constexpr char AddListBoxLabel[] = "标签添加列表框";
inline constexpr char LoadBrowserLabel[] = "标签载入超文本浏览框";
inline constexpr char LoadBrowserLabel1[] = "标签载入超文本浏览框1";
inline constexpr char LoadPopupLabel[] = "标签载入提示窗口";
/// Sends the hidden browser to the test link.
inline constexpr char TestLinkButton[] = "按钮1";
inline constexpr char LinkBox[] = "编辑框链接";
/// Runs the relative-time rule once and keeps nothing of it.
inline constexpr char RelativeTimeButton[] = "按钮2";

/// The main window's own controls as designed, in the window's control
/// order: the visible controls, each child of the card area right after the
/// card area itself, then the auxiliary controls placed beyond the visible
/// width. The card template inside the card area has a table of its own
/// (display/CardTemplateControls.h).
const std::vector<DesignedControl>& mainWindowControls();

} // namespace tessaro::controls
