#pragma once

#include "util/text/Bytes.h"

#include <array>
#include <cstdint>
#include <string>

namespace tessaro::search {

/// One deal as a scraper found it. A field a site does not provide is empty
/// text, never absent.
struct DealItem {
    std::string rowNumber; ///< arrival number within the result table, decimal; set by the inserter
    std::string title;
    std::string description; ///< plain text
    std::string priceText;   ///< as the site shows it, with currency signs and words
    /// Seconds since 1970-01-01 08:00:00 local time (parseUpdateTime).
    std::int64_t updateTime = 0;
    std::string platformText;              ///< shop name followed by the site's suffix (SiteInfo::platformSuffix)
    std::string dealLink;                  ///< the deal's own page on the deal site
    std::string directLink;                ///< the deal site's link on to the shop
    std::array<std::string, 4> couponUrl;  ///< link targets in the description, in order
    std::array<std::string, 4> couponText; ///< their visible texts
    std::string pictureUrl;
    util::Bytes pictureBytes; ///< handed to the card, never stored in the table

    friend bool operator==(const DealItem&, const DealItem&) = default;
};

} // namespace tessaro::search
