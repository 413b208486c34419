/*
 * Indexes the pushable rules by the pieces of their words. The constructor keeps only rules marked
 * pushable with a sendable push target, builds each rule's view and files every distinct piece
 * under its first bytes, up to KeyBytes of them. matches scans the title at every byte offset
 * against those keys, counts the pieces found for each rule, and runs matchesRule only on rules
 * whose pieces all occurred, plus those with none. views_ and pieces_ point into rules_, which is
 * not changed after construction.
 */
#include "server/alerts/RuleIndex.h"

#include "monitor/MonitorAlert.h"

#include <algorithm>
#include <limits>

namespace tessaro::server {

namespace {

// The distinct non-empty blank-separated pieces of a rule's words, cut as
// matchesRule cuts them.
std::vector<std::string_view> distinctPieces(std::string_view words)
{
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    while (start < words.size()) {
        const std::size_t blank = words.find(' ', start);
        const std::size_t end = blank == std::string_view::npos ? words.size() : blank;
        const std::string_view piece = words.substr(start, end - start);
        // Empty pieces from repeated or edge blanks are dropped, and repeats are kept once: "a  b
        // a" gives {"a","b"}.
        if (!piece.empty() && std::find(pieces.begin(), pieces.end(), piece) == pieces.end())
            pieces.push_back(piece);
        // Without this break, start = npos + 1 would wrap to 0 and the loop would never end.
        if (blank == std::string_view::npos)
            break;
        start = blank + 1;
    }
    return pieces;
}

} // namespace

// The cells are read by position: 0 words, 1 excluded words, 2 and 3 the price bounds, 4 sites, 5
// shops, 6 push target.
monitor::RuleView RuleIndex::viewOf(const StoredRule& rule)
{
    const monitor::MonitorLineCells& cells = rule.cells;
    monitor::RuleView view;
    view.active = true;
    view.words = cells[0];
    view.excludeWords = cells[1];
    view.minPrice = cells[2];
    view.maxPrice = cells[3];
    view.sites = cells[4];
    view.shops = cells[5];
    view.pushTarget = cells[6];
    return view;
}

RuleIndex::RuleIndex(std::vector<StoredRule> rules)
{
    for (StoredRule& rule : rules)
        if (rule.pushable && monitor::isSendablePushTarget(rule.cells[6]))
            rules_.push_back(std::move(rule));
    // Reserved after the filtering, and rules_ is not changed again, so the views into its cells
    // stay valid.
    views_.reserve(rules_.size());
    pieceCounts_.reserve(rules_.size());
    std::unordered_map<std::string_view, std::uint32_t> pieceOf;
    for (std::uint32_t i = 0; i < rules_.size(); ++i) {
        views_.push_back(viewOf(rules_[i]));
        const std::vector<std::string_view> pieces = distinctPieces(views_.back().words);
        // A rule line is bounded far below this many pieces.
        pieceCounts_.push_back(static_cast<std::uint16_t>(
            std::min<std::size_t>(pieces.size(), std::numeric_limits<std::uint16_t>::max())));
        if (pieces.empty())
            pieceless_.push_back(i);
        for (const std::string_view piece : pieces) {
            // A piece gets the next index only the first time its text is seen; later rules with
            // the same text share that Piece.
            const auto [known, added] = pieceOf.try_emplace(piece, static_cast<std::uint32_t>(pieces_.size()));
            if (added) {
                pieces_.push_back({piece, {}});
                // A piece shorter than KeyBytes is its own key, and keyLengths_ marks the lengths
                // that matches must try: "tv" and "laptop" give keys "tv" and "lap", lengths 2 and
                // 3.
                const std::size_t keyLength = std::min(piece.size(), KeyBytes);
                byKey_[piece.substr(0, keyLength)].push_back(known->second);
                keyLengths_[keyLength] = true;
            }
            // Each rule is added once per distinct piece, so a piece's rule list has no repeats,
            // which the counting in matches relies on.
            pieces_[known->second].rules.push_back(i);
        }
    }
}

std::vector<std::uint32_t> RuleIndex::matches(const monitor::DealFacts& deal) const
{
    const std::string_view title = deal.title;
    std::vector<std::uint32_t> found; // pieces that occur in the title
    // Every start offset is tried with every key length in use; a key only narrows the pieces, and
    // starts_with confirms the whole piece.
    for (std::size_t at = 0; at < title.size(); ++at) {
        const std::string_view rest = title.substr(at);
        for (std::size_t length = 1; length <= KeyBytes && length <= rest.size(); ++length) {
            if (!keyLengths_[length])
                continue;
            const auto group = byKey_.find(rest.substr(0, length));
            if (group == byKey_.end())
                continue;
            for (const std::uint32_t piece : group->second)
                if (rest.starts_with(pieces_[piece].text))
                    found.push_back(piece);
        }
    }
    // A piece that occurs twice in the title counts once, so no rule's count can pass its number
    // of pieces.
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());

    // A rule is a candidate once all its pieces were found.
    std::vector<std::uint16_t> seen(rules_.size(), 0);
    // Rules without pieces can never be counted up, so they are always candidates.
    std::vector<std::uint32_t> candidates = pieceless_;
    // A rule becomes a candidate when its count reaches its number of distinct pieces; since found
    // has no repeats, no rule is added twice.
    for (const std::uint32_t piece : found)
        for (const std::uint32_t rule : pieces_[piece].rules)
            if (++seen[rule] == pieceCounts_[rule])
                candidates.push_back(rule);
    // Sorting restores the order the rules were given in.
    std::sort(candidates.begin(), candidates.end());

    std::vector<std::uint32_t> taken;
    // Only matchesRule decides; the pieces merely rule out rules that cannot take the deal.
    for (const std::uint32_t rule : candidates)
        if (monitor::matchesRule(views_[rule], deal))
            taken.push_back(rule);
    return taken;
}

} // namespace tessaro::server
