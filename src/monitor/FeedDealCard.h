#pragma once

#include "monitor/FeedDeal.h"

#include <string>

namespace tessaro::monitor {

/// The platform text a monitored deal's card shows, as a search card shows
/// its own: the shop as the feed names it (blanks removed), followed by the
/// site's suffix ("天猫超市 白菜哦", where the class is "淘宝|天猫超市"). A
/// deal without a shop text shows "其它"; a site the program does not know
/// follows after a blank. The row keeps the class, which link conversion
/// reads.
std::string feedDealCardPlatform(const FeedDeal& deal);

} // namespace tessaro::monitor
