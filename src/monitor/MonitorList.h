#pragma once

#include "controls/ControlState.h"
#include "settings/Settings.h"
#include "controls/UiDispatcher.h"
#include "monitor/MonitorEntry.h"

#include <string>
#include <string_view>
#include <vector>

namespace tessaro::monitor {

/// What the status bar says while the monitor-words box has the focus.
inline constexpr std::string_view MonitorWordsHint =
    "监控词用空格隔开，则表示商品中含有多个关键词就行，不要求顺序一致。如：苹果 512，可以匹配到： 512GB Apple 苹果 "
    "iPhone 14 Pro Max 5G智能手机";

/// The deal sites ticked in the search bar, in the fixed order 什么值得买,
/// 白菜哦, 没得比, 慢慢买, 值值值, 聚超值; every name but the first keeps its
/// leading blank. Empty when none is ticked.
std::string sitesFromSearchBar(const controls::ControlState& controls);
/// The shop platforms ticked in the search bar, likewise: 淘宝, 京东, 拼多多,
/// 天猫超市, 其它.
std::string shopsFromSearchBar(const controls::ControlState& controls);

/// Every rule of the monitor list, top to bottom.
std::vector<MonitorEntry> monitorEntries(const controls::ControlState& controls);

/// 按钮加入监控: checks the editor, resolves the push key (a key no rule
/// stores yet is tested with a real message while the window keeps handling
/// events, the button disabled meanwhile), then updates the rule with the
/// same words and push target or appends a new one. Failures are told in
/// message boxes; the list is left as it was. UI thread.
void addMonitorEntry(controls::ControlState& controls, controls::UiDispatcher& ui, const settings::Settings& settings);

/// Removes the selected rule and numbers the rest; nothing without a
/// selection.
void deleteMonitorEntry(controls::ControlState& controls);

/// Copies the selected rule's words, filter words, prices and push target
/// into the editor; the site, platform and price-filter boxes stay.
void loadEntryIntoEditor(controls::ControlState& controls);

/// Writes "1", "2", … into the first column, top to bottom.
void renumberMonitorList(controls::ControlState& controls);

/// Puts MonitorWordsHint into the status bar.
void showMonitorWordsHint(controls::ControlState& controls);

} // namespace tessaro::monitor
