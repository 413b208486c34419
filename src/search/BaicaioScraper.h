#pragma once

#include "search/ListPageScraper.h"

namespace tessaro::search {

/// The scraper of 白菜哦: one result page; no description; the price bounds
/// are read once when the worker starts; the direct link is relative to the
/// site's root.
class BaicaioScraper final : public ListPageScraper {
public:
    BaicaioScraper();
    ListEntry cutEntry(std::string_view piece, std::string_view siteRoot) const override;
};

} // namespace tessaro::search
