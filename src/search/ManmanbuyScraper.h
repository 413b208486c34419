#pragma once

#include "search/SiteScraper.h"

namespace tessaro::search {

/// The scraper of 慢慢买: one result page over plain http, searched with the
/// keyword's GB18030 bytes. Per entry in page order: platform filter, then
/// price filter with both price boxes read at that moment (an empty lower
/// bound is written back as "0"), then the picture and the hand-over. The
/// direct link is the deal's own link; no page of the deal is fetched.
class ManmanbuyScraper final : public SiteScraper {
public:
    SiteId site() const override { return SiteId::Manmanbuy; }
    void run(ScrapeContext& context) override;
};

} // namespace tessaro::search
