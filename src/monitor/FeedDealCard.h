#pragma once

#include "monitor/FeedDeal.h"

#include <string>
#include <string_view>

namespace tessaro::monitor {

/// The platform text a monitored deal's card shows, as a search card shows
/// its own: the shop as the feed names it (blanks removed), followed by the
/// site's suffix ("天猫超市 白菜哦", where the class is "淘宝|天猫超市"). A
/// deal without a shop text shows "其它"; a site the program does not know
/// follows after a blank. The row keeps the class, which link conversion
/// reads.
std::string feedDealCardPlatform(const FeedDeal& deal);

/// The mark beside the price of a deal at its lowest price in 90 days.
inline constexpr std::string_view HistoricLowMark = "史低";

/// The price text a monitored deal's card shows: the feed's, followed by
/// HistoricLowMark when the service marked the price as the item's lowest.
std::string feedDealCardPrice(const FeedDeal& deal);

} // namespace tessaro::monitor
