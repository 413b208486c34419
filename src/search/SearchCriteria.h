#pragma once

#include <string>
#include <string_view>

namespace tessaro::controls {
class ControlState;
} // namespace tessaro::controls

namespace tessaro::search {

struct ScrapeContext;

/// The texts of the two price boxes.
struct PriceBounds {
    std::string lower;
    std::string upper;
};

/// The price boxes as they stand, read once (sites that fix their bounds at
/// the start of the search).
PriceBounds readPriceBounds(const controls::ControlState& controls);

/// The price boxes as they stand when a deal reaches the price filter (sites
/// that read them per deal): an empty lower bound is written back into the
/// window as "0", so the user sees what the deal was held to, and compared as 0.
PriceBounds readPriceBoundsForDeal(ScrapeContext& context);

/// The price filter as the sites that read the boxes per deal run it: passes
/// while 选择框筛选价格 is unticked, otherwise tests `priceText` against the
/// boxes read by readPriceBoundsForDeal.
bool passesPriceBoxesForDeal(std::string_view priceText, ScrapeContext& context);

} // namespace tessaro::search
