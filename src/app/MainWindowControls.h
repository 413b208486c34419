#pragma once

#include "app/DesignedControl.h"

#include <string_view>
#include <vector>

namespace tessaro::app {

/// The client size of the main window: designed 2004 pixels wide, set to 833
/// when it is created so that only controls left of x = 833 are seen.
inline constexpr int DesignedWidth = 2004;
inline constexpr int ShownWidth = 833;
/// The client height: the monitor editor ends at y = 776 and the status bar
/// lies under it.
inline constexpr int ClientHeight = 800;
/// The height of the status bar, docked at the bottom edge.
inline constexpr int StatusBarHeight = 24;

// The designed name of every control of the main window, one beside the
// other in the table's order. Code finds a control by these names only, so
// a misspelt name fails to compile instead of finding nothing.

// Site row.
inline constexpr std::string_view SiteRowLabel = "标签监控平台";
inline constexpr std::string_view JuchaozhiBox = "选择框聚超值";
inline constexpr std::string_view ManmanbuyBox = "选择框慢慢买";
inline constexpr std::string_view ShenmezhidemaiBox = "选择框什么值得买";
inline constexpr std::string_view MeidebiBox = "选择框没得比";
inline constexpr std::string_view ZhizhizhiBox = "选择框值值值";
inline constexpr std::string_view BaicaioBox = "选择框白菜哦";
inline constexpr std::string_view KeywordBox = "编辑框搜索词";
inline constexpr std::string_view SearchButton = "按钮搜索";
// Platform row and price filter.
inline constexpr std::string_view PlatformRowLabel = "标签电商平台";
inline constexpr std::string_view TaobaoBox = "选择框淘宝";
inline constexpr std::string_view JdBox = "选择框京东";
inline constexpr std::string_view PinduoduoBox = "选择框拼多多";
inline constexpr std::string_view TmallSupermarketBox = "选择框天猫超市";
inline constexpr std::string_view OtherPlatformBox = "选择框其它";
inline constexpr std::string_view PriceSwitch = "选择框筛选价格";
inline constexpr std::string_view LowerPriceBox = "编辑框价格1";
inline constexpr std::string_view PriceDashLabel = "标签价格1";
inline constexpr std::string_view UpperPriceBox = "编辑框价格2";
/// The suggestion list under the keyword box.
inline constexpr std::string_view SuggestionListBox = "列表框提示词";
/// The card area, which the card template is designed inside, and its own
/// children.
inline constexpr std::string_view CardArea = "图片框背板";
inline constexpr std::string_view UpdateNoticeCountBox = "编辑框自动更新提示次数";
inline constexpr std::string_view MonitorTimer = "时钟开始监控";
inline constexpr std::string_view CardScrollBar = "纵向滚动条1";
inline constexpr std::string_view LoadingPicture = "图片框载入中";
/// The QR code for subscribing to the WxPusher application.
inline constexpr std::string_view WxPusherQrPicture = "图片框二维码WP";
// Monitor editor and monitor list.
inline constexpr std::string_view MonitorWordsLabel = "标签监控关键词";
inline constexpr std::string_view MonitorWordsBox = "编辑框监控关键词";
inline constexpr std::string_view ExcludeWordsLabel = "标签监控关键词1";
inline constexpr std::string_view ExcludeWordsBox = "编辑框监控过滤词";
inline constexpr std::string_view MonitorPriceSwitch = "选择框监控筛选价格";
inline constexpr std::string_view MonitorMinPriceBox = "编辑框监控价格1";
inline constexpr std::string_view MonitorPriceDashLabel = "标签价格2";
inline constexpr std::string_view MonitorMaxPriceBox = "编辑框监控价格2";
inline constexpr std::string_view PushKeyLabel = "标签推送端";
inline constexpr std::string_view PushKeyBox = "编辑框监控推送key";
/// The question mark beside the push key box; a click opens the help.
inline constexpr std::string_view PushKeyHelpLabel = "标签问号1";
inline constexpr std::string_view IntervalLabel = "标签监控频率";
inline constexpr std::string_view IntervalBox = "编辑框监控频率";
inline constexpr std::string_view AddMonitorButton = "按钮加入监控";
inline constexpr std::string_view StartMonitoringBox = "选择框开始监控";
inline constexpr std::string_view MonitorReportList = "超级列表框2";
inline constexpr std::string_view MachineIdBox = "编辑框识别id";
inline constexpr std::string_view MainStatusBar = "状态条1";
// Auxiliary controls.
/// The result table of one search.
inline constexpr std::string_view ResultReportList = "超级列表框1";
inline constexpr std::string_view ProductListWebBrowser = "超文本浏览框商品列表";
/// The hidden browser of direct-link resolution.
inline constexpr std::string_view LinkTargetWebBrowser = "超文本浏览框取目标链接";
inline constexpr std::string_view LinkTargetWebBrowser1 = "超文本浏览框取目标链接1";
inline constexpr std::string_view AddListBoxLabel = "标签添加列表框";
inline constexpr std::string_view LoadBrowserLabel = "标签载入超文本浏览框";
inline constexpr std::string_view LoadBrowserLabel1 = "标签载入超文本浏览框1";
inline constexpr std::string_view LoadPopupLabel = "标签载入提示窗口";
/// Sends the hidden browser to the test link.
inline constexpr std::string_view TestLinkButton = "按钮1";
inline constexpr std::string_view LinkBox = "编辑框链接";
/// Runs the relative-time rule once and keeps nothing of it.
inline constexpr std::string_view RelativeTimeButton = "按钮2";

/// The main window's own controls as designed, in the window's control
/// order: the visible controls, each child of the card area right after the
/// card area itself, then the auxiliary controls placed beyond the visible
/// width. The card template inside the card area has a table of its own
/// (display/CardTemplateControls.h).
const std::vector<DesignedControl>& mainWindowControls();

} // namespace tessaro::app
