#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessaro::util {
class RegexMatcher;
}

namespace tessaro::search {

/// One deal entry of a 什么值得买 result page, cut out but not yet filtered.
struct ShenmezhidemaiEntry {
    std::string title;
    std::string dealLink;     ///< the first link of the entry: the deal's own page
    std::string pictureUrl;   ///< "https:" followed by the page's protocol-relative address
    std::string priceText;    ///< blanks removed
    std::string platformText; ///< the mall's name, blanks removed, and the site's suffix
    std::string timeText;     ///< the entry's time, narrowed by shenmezhidemaiTimeText
    std::string directLink;

    friend bool operator==(const ShenmezhidemaiEntry&, const ShenmezhidemaiEntry&) = default;
};

/// The text between "feed-main-list" and the next "pagenation-list"; empty
/// when either is missing.
std::string shenmezhidemaiResultRegion(std::string_view page);

/// The fields of one piece of the result region (the text after one
/// "data-position"). None when the piece is no deal the search shows: a 晒物
/// or 百科 entry, an entry without title, or a 补贴购 entry. `timeMatcher`
/// runs the time pattern (shenmezhidemaiTimeText).
std::optional<ShenmezhidemaiEntry> cutShenmezhidemaiPiece(std::string_view piece, util::RegexMatcher& timeMatcher);

/// The deal entries of a result page in page order, before the price and
/// platform filters, at most MaxDealsPerPage; none for a page without the
/// result region. No network.
std::vector<ShenmezhidemaiEntry> cutShenmezhidemaiResultPage(std::string_view page, util::RegexMatcher& timeMatcher);

/// The time text of an entry from the text in front of its mall name: the
/// numbers the pattern "[0-9]{1,}-?:?[0-9]{1,}" finds, when it finds one
/// ("11:32") or two ("05-12" and "11:32" → "05-12 11:32"); any other count
/// leaves the text as it is.
std::string shenmezhidemaiTimeText(std::string_view text, util::RegexMatcher& timeMatcher);

} // namespace tessaro::search
