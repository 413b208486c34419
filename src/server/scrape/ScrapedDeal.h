#pragma once

#include "monitor/FeedDeal.h"
#include "search/DealItem.h"
#include "search/SiteId.h"

namespace tessaro::server {

/// A deal a site's scraper found, as the feed carries it: the site by its
/// Chinese name, the shop without the site's suffix, each link of the
/// description as "label|link", the update time as "YYYY-MM-DD HH:MM:SS"
/// (empty when the site gave none).
monitor::FeedDeal feedDealOf(search::SiteId site, const search::DealItem& deal);

} // namespace tessaro::server
