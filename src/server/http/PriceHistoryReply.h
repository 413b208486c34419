#pragma once

#include "server/store/ServiceStore.h"

#include <string>
#include <string_view>
#include <vector>

namespace tessaro::server {

/// The span of prices the history answer gives, and the span of its lowest.
inline constexpr StoreTime HistorySpanMs = 365LL * 24 * 60 * 60 * 1000;
inline constexpr StoreTime LowestSpanMs = 90LL * 24 * 60 * 60 * 1000;

/// The history answer of an item, as JSON:
///   {"item":"jd:123","points":[{"time":<ms>,"price":99.0,"site":"…"},…],"lowest90":89.0}
/// `points` oldest first, as given (the last HistorySpanMs); "lowest90" is
/// the lowest of those seen within LowestSpanMs before `now`, null when none.
std::string priceHistoryReply(std::string_view item, const std::vector<PricePoint>& points, StoreTime now);

/// Whether each deal's price is the lowest the store has seen for its item
/// in the last LowestSpanMs before `now` (a tie counts; a price not seen in
/// that span is none), with at least two prices seen, so that a first
/// sighting is no low. All false when the store
/// does not answer: the feed goes out without the marks then.
std::vector<bool> historicLows(ServiceStore& store, const std::vector<StoredDeal>& deals, StoreTime now);

} // namespace tessaro::server
