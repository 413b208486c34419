#pragma once

#include "search/DealItem.h"

#include <string>
#include <string_view>
#include <vector>

namespace tessaro::util {
class RegexMatcher;
}

namespace tessaro::search {

/// What the 什么值得买 scraper takes from a deal's own page: the description
/// region and the links in it. Built right after the page arrives; the deal's
/// description and coupon fields are filled from it under the result lock.
struct ShenmezhidemaiDealPage {
    /// One anchor the link pattern found: the whole match and its target.
    struct Link {
        std::string anchor;
        std::string url;
        friend bool operator==(const Link&, const Link&) = default;
    };

    /// The description region, CR LF pairs removed, cut before its last
    /// comment and its last "</div>".
    std::string region;
    /// The first four anchors of the region, in order.
    std::vector<Link> links;

    /// Cuts the region out of a deal page (empty text for a page that failed)
    /// and runs the link pattern on it with `linkMatcher`.
    static ShenmezhidemaiDealPage fromPage(std::string_view page, util::RegexMatcher& linkMatcher);

    /// Fills the deal's coupon texts and urls 1 to 4 and its description;
    /// `tagMatcher` finds the markup that the description drops.
    void completeDeal(DealItem& deal, util::RegexMatcher& tagMatcher) const;

    friend bool operator==(const ShenmezhidemaiDealPage&, const ShenmezhidemaiDealPage&) = default;
};

/// The link pattern, 36 characters: an anchor, its target as group 1 and
/// everything up to its "</a>", on one line.
inline constexpr std::string_view ShenmezhidemaiLinkPattern = R"(<a.*? href *= *['"]*(\S+)["'].*?</a>)";

/// The description region of a deal page: from "爆料原文：" (or, on a page
/// without it, from the end of the "baoliao-block" tag) to
/// "<!--编辑器输出内容end-->", without CR LF pairs, cut before its last
/// "<!-- " when it has one and then before its last "</div>" (empty when it
/// has none).
std::string shenmezhidemaiDescriptionRegion(std::string_view page);

/// A description region as plain text: blanks removed, then every piece of
/// markup "<.*?>" (on one line) replaced by one blank.
std::string shenmezhidemaiDescription(std::string_view region, util::RegexMatcher& tagMatcher);

} // namespace tessaro::search
