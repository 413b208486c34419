#pragma once

#include "search/ListPageScraper.h"

namespace tessaro::search {

/// The scraper of 没得比: one result page; the platform joins the shop and its
/// tag; the price bounds are read for every deal that reaches the filter.
class MeidebiScraper final : public ListPageScraper {
public:
    MeidebiScraper();
    ListEntry cutEntry(std::string_view piece, std::string_view siteRoot) const override;
};

} // namespace tessaro::search
