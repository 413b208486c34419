#pragma once

#include "search/SiteScraper.h"

#include <string>
#include <string_view>

namespace tessaro::search {

/// The scraper of 什么值得买: three result pages of the site's search, each
/// kept deal completed from its own page (description, coupon links) and
/// its picture. At most MaxKeptDeals deals per search; once they are kept,
/// pages 2 and 3 are still read, and each ends at its first deal that passes
/// the filters, after that deal's page has been fetched.
class ShenmezhidemaiScraper final : public SiteScraper {
public:
    static constexpr int ResultPages = 3;
    static constexpr int MaxKeptDeals = 20;

    SiteId site() const override { return SiteId::Shenmezhidemai; }
    void run(ScrapeContext& context) override;

    /// The address of result page `page` (1 to 3) for a URL-encoded keyword;
    /// `siteRoot` is "scheme://host[:port]".
    static std::string resultPageUrl(std::string_view siteRoot, std::string_view encodedKeyword, int page);
};

} // namespace tessaro::search
