#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace tessaro::search {

/// The most deals a search takes from one result page. Real pages list a few
/// dozen; the cap sits far above that and only bounds what a broken or
/// hostile page can cost, since every deal taken means a picture download, a
/// row and a card (a page of 50,000 entries would otherwise keep a worker and
/// the card list busy for minutes).
inline constexpr std::size_t MaxDealsPerPage = 500;

/// Whether an entry cut from a result page is a deal: it has a title or a
/// link of its own. `pageLink` is the entry's link as the page gives it,
/// before any root or scheme is put in front. An entry with neither (a bare
/// entry marker, a broken block) makes no row, no card and no request.
inline bool isDealEntry(std::string_view title, std::string_view pageLink)
{
    return !title.empty() || !pageLink.empty();
}

/// The deals among pieces[first, end) in page order, at most MaxDealsPerPage:
/// `cut` turns one piece into an entry, or none when the piece is no deal.
/// Pieces past the cap are not cut at all.
template <class Cut>
auto takeDeals(const std::vector<std::string>& pieces, std::size_t first, std::size_t end, Cut&& cut)
{
    using Entry = typename std::invoke_result_t<Cut&, const std::string&>::value_type;
    std::vector<Entry> deals;
    for (std::size_t i = first; i < end && i < pieces.size() && deals.size() < MaxDealsPerPage; ++i) {
        if (std::optional<Entry> entry = cut(pieces[i]))
            deals.push_back(std::move(*entry));
    }
    return deals;
}

} // namespace tessaro::search
