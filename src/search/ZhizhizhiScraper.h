#pragma once

#include "search/ListPageScraper.h"

namespace tessaro::search {

/// The scraper of 值值值: one result page; the price bounds are read for every
/// deal that reaches the filter.
class ZhizhizhiScraper final : public ListPageScraper {
public:
    ZhizhizhiScraper();
    ListEntry cutEntry(std::string_view piece, std::string_view siteRoot) const override;
};

} // namespace tessaro::search
