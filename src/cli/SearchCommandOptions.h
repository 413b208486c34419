#pragma once

#include "search/ShopPlatform.h"
#include "search/SiteId.h"

#include <optional>
#include <string>
#include <vector>

namespace tessaro::cli {

/// The price range of --price MIN-MAX; either bound may be empty.
struct PriceRange {
    std::string lower;
    std::string upper;

    friend bool operator==(const PriceRange&, const PriceRange&) = default;
};

/// What `tessaro-cli search` was asked to do. An empty list of sites or
/// platforms leaves those boxes as Config.data has them.
struct SearchCommandOptions {
    bool help = false;
    std::vector<search::SiteId> sites;
    std::vector<search::ShopPlatform> platforms;
    std::optional<PriceRange> price;
    std::string keyword;

    friend bool operator==(const SearchCommandOptions&, const SearchCommandOptions&) = default;
};

} // namespace tessaro::cli
