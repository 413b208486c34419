#pragma once

#include "search/DealItem.h"

#include <string>
#include <string_view>
#include <vector>

namespace tessaro::util {
class RegexMatcher;
}

namespace tessaro::search {

/// One deal entry as cut from a 慢慢买 result page, before filtering.
struct ManmanbuyEntry {
    /// dealLink, title, pictureUrl, priceText, platformText (with the site's
    /// suffix) and directLink; description and the coupon fields stay empty.
    DealItem deal;
    /// The entry's update-time text, read with parseUpdateTime under the result lock.
    std::string timeText;

    friend bool operator==(const ManmanbuyEntry&, const ManmanbuyEntry&) = default;
};

/// The address of the 慢慢买 result page for `keyword` (program text): the
/// site root, "/Default.aspx?key=", the keyword's GB18030 bytes with every
/// byte percent-encoded (a blank as "+"), and the already encoded search
/// button "&btnSearch=%CB%D1%CB%F7".
std::string manmanbuySearchUrl(std::string_view siteRoot, std::string_view keyword);

/// The candidate entries of a 慢慢买 result page, in page order, no filter
/// applied. The region between "查看是否有货" and "您的联系方式" is split at
/// each <div class="clear; the first piece (before the first marker) and the
/// last (what follows the list) are skipped, and so is an entry with neither
/// title nor link; at most MaxDealsPerPage. No network. `siteRoot`
/// ("http://host[:port]", no trailing "/") is put in front of the page's
/// relative deal links; `matcher` belongs to the calling thread.
std::vector<ManmanbuyEntry> cutManmanbuyPage(std::string_view page, std::string_view siteRoot,
                                             util::RegexMatcher& matcher);

/// The fields of one entry (the text after one entry marker). Title, shop
/// and price are the 1st, 3rd and 6th single-quoted arguments of the last
/// uploadEvent(…) call in the piece; each is empty when the call has fewer
/// arguments (the title needs at least two). A picture address without
/// "http" in it gets "https:" in front.
ManmanbuyEntry cutManmanbuyEntry(std::string_view piece, std::string_view siteRoot, util::RegexMatcher& matcher);

} // namespace tessaro::search
