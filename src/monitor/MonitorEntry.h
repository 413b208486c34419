#pragma once

#include "controls/ControlState.h"

#include <array>
#include <string>
#include <string_view>

namespace tessaro::monitor {

/// The columns of the monitor list, by number.
enum MonitorColumn : int {
    NumberColumn = 0,
    WordsColumn,
    ExcludeWordsColumn,
    MinPriceColumn,
    MaxPriceColumn,
    SitesColumn,
    ShopsColumn,
    PushTargetColumn,
    MonitorColumnCount
};

/// A column's header text and width in pixels, as the list shows it.
struct MonitorColumnHeader {
    std::string_view header;
    int width = 0;
};

/// The eight columns of the monitor list, in column order.
const std::array<MonitorColumnHeader, MonitorColumnCount>& monitorListColumns();

/// The push target of a rule that alerts on the desktop only.
inline constexpr std::string_view DesktopPushTarget = "电脑端提醒";

/// One monitor rule: one row of the monitor list. Every field is the cell
/// text as typed or composed, untrimmed; prices are not checked as numbers.
struct MonitorEntry {
    std::string number;       ///< the row's 1-based position as text
    std::string words;        ///< blank-separated words a deal title must all contain
    std::string excludeWords; ///< blank-separated words a deal title must not contain
    std::string minPrice;     ///< empty: no lower bound
    std::string maxPrice;     ///< empty: no upper bound
    std::string sites;        ///< the chosen deal sites, see sitesFromSearchBar
    std::string shops;        ///< the chosen shop platforms, see shopsFromSearchBar
    std::string pushTarget;   ///< "电脑端提醒", "息知|key", "即时达|key" or "WxPusher|UID_…"
    bool active = true;       ///< the row's tick: only ticked rules are used

    /// The entry of a list row; cells the row lacks read as empty.
    static MonitorEntry fromRow(const controls::ReportRow& row);
    /// The list row of the entry: its tick as state image 1 (ticked) or 0.
    controls::ReportRow toRow() const;

    friend bool operator==(const MonitorEntry&, const MonitorEntry&) = default;
};

} // namespace tessaro::monitor
