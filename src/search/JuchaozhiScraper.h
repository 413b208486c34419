#pragma once

#include "search/SiteScraper.h"

namespace tessaro::search {

/// The scraper of 聚超值: one result page over https, searched with the
/// keyword's UTF-8 bytes. Per entry in page order: price filter with both
/// price boxes read at that moment (an empty lower bound is written back as
/// "0"), then platform filter, then the picture and the hand-over. The entry's
/// description goes to its card only, not into the result table; the direct
/// link is the deal's own link; no page of the deal is fetched.
class JuchaozhiScraper final : public SiteScraper {
public:
    SiteId site() const override { return SiteId::Juchaozhi; }
    void run(ScrapeContext& context) override;
};

} // namespace tessaro::search
