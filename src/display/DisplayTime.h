#pragma once

#include "search/LocalClock.h"

#include <string>
#include <string_view>

namespace tessaro::display {

/// The short form of a deal's update time that a card shows: the parts equal
/// to today are left out, and so are trailing zero fields.
///
/// `updateTime` is a result row's update-time column: decimal seconds (a
/// search row, also a 13-digit millisecond time) or a date-and-time text (a
/// monitoring row), read by parseUpdateTime. The date part is empty for
/// today, "M-D " within the current year and "Y-M-D " otherwise; the time part
/// is "h:m:s ", "h:m " or "h:" as far as the last non-zero field, and empty at
/// midnight. Numbers have no leading zeros. A time that reads as 0 (none was
/// given, or none could be read) shows nothing. `today` is consulted once.
std::string displayTime(std::string_view updateTime, const search::LocalClock& today);

/// displayTime on the system's local clock.
std::string displayTime(std::string_view updateTime);

} // namespace tessaro::display
