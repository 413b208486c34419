#pragma once

#include "monitor/PriceVerdict.h"
#include "server/store/ServiceStore.h"

#include <vector>

namespace tessaro::server {

/// The price verdict of each deal (monitor::priceVerdict), in the order
/// given: its price (dealPrice) on its site at its first sight, against its
/// item's prices of the 90 days before. The histories of all the deals are
/// read in one call. A deal without a price gets no verdict.
StoreResult<std::vector<monitor::PriceVerdict>> dealVerdicts(ServiceStore& store,
                                                             const std::vector<StoredDeal>& deals);

} // namespace tessaro::server
