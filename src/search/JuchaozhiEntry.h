#pragma once

#include "search/DealItem.h"

#include <string>
#include <string_view>
#include <vector>

namespace tessaro::search {

/// One deal entry as cut from a 聚超值 result page, before filtering.
struct JuchaozhiEntry {
    /// dealLink, title, pictureUrl, priceText, platformText (with the site's
    /// suffix) and directLink, and in description the text the card shows,
    /// which the result table does not keep.
    DealItem deal;
    /// The entry's update-time text, read with parseUpdateTime under the result lock.
    std::string timeText;

    friend bool operator==(const JuchaozhiEntry&, const JuchaozhiEntry&) = default;
};

/// The address of the 聚超值 result page for `keyword` (program text): the
/// site root, "/index_search.jsp/index_search.jsp?pageSize=20&section=0&q="
/// and the keyword's UTF-8 bytes with every byte percent-encoded (a blank as "+").
std::string juchaozhiSearchUrl(std::string_view siteRoot, std::string_view keyword);

/// The candidate entries of a 聚超值 result page, in page order, no filter
/// applied. The region between "art-list box-cont" and "爆料列表 end" is split
/// at each <div class="art"; the first piece (before the first marker) is
/// skipped, the last one is an entry like the others. An entry with neither
/// title nor link is skipped; at most MaxDealsPerPage. No network.
std::vector<JuchaozhiEntry> cutJuchaozhiPage(std::string_view page);

/// The fields of one entry (the text after one entry marker). The page gives
/// its links and pictures without a scheme; "https:" goes in front.
JuchaozhiEntry cutJuchaozhiEntry(std::string_view piece);

} // namespace tessaro::search
