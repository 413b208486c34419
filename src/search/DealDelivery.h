#pragma once

#include "search/DealItem.h"

#include <string>

namespace tessaro::search {

struct ScrapeContext;

/// The last two steps every single-page site takes for a kept deal: download
/// its picture (a failed download leaves it empty), then hand it over with its
/// update time read from `timeText` under the result lock. Returns false when
/// the worker was stopped on the way and must end.
bool deliverDeal(ScrapeContext& context, DealItem&& deal, std::string timeText, bool descriptionOnCardOnly = false);

} // namespace tessaro::search
