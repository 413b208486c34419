#pragma once

#include "search/DealItem.h"

namespace tessaro::search {

/// Replaces the HTML character references in every text and link of a deal
/// just cut out of a page ("NB90片 &amp; 湿巾", "?a=1&amp;b=2"), so the card,
/// the filters and the links see the characters the page meant. Run once per
/// field, where the field is cut.
void decodeDealReferences(DealItem& deal);

} // namespace tessaro::search
