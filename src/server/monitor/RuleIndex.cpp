/*
 * Narrows the pushable rules a deal is tested against: each rule is filed under the longest
 * blank-separated piece of its words, and the distinct pieces under their first one to three
 * bytes. matches() looks the title up at every byte offset, keeps the anchors whose whole piece
 * starts there, and runs monitor::matchesRule only on their rules and on rules with no piece.
 */
#include "server/monitor/RuleIndex.h"

#include "monitor/MonitorAlert.h"

#include <algorithm>

namespace tessaro::server {

namespace {

// The longest blank-separated piece of a rule's words (cut as matchesRule
// cuts them); empty when no piece has text.
std::string_view longestPiece(std::string_view words)
{
    // Only a strictly longer piece replaces the one held, so ties keep the first, and runs of
    // blanks give empty pieces that never win. Example: "rtx  4090 ti" gives "4090".
    std::string_view longest;
    std::size_t start = 0;
    while (start < words.size()) {
        const std::size_t blank = words.find(' ', start);
        const std::size_t end = blank == std::string_view::npos ? words.size() : blank;
        if (end - start > longest.size())
            longest = words.substr(start, end - start);
        if (blank == std::string_view::npos)
            break;
        start = blank + 1;
    }
    return longest;
}

} // namespace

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
    // Only rules flagged pushable whose cell 6 names a push channel are kept; every index below
    // counts in rules_ after this filter.
    for (StoredRule& rule : rules)
        if (rule.pushable && monitor::isPushChannel(rule.cells[6]))
            rules_.push_back(std::move(rule));
    // With the room reserved, adding a view never moves earlier ones, so pieces taken from them
    // keep pointing at the same text.
    views_.reserve(rules_.size());
    std::unordered_map<std::string_view, std::uint32_t> anchorOf;
    for (std::uint32_t i = 0; i < rules_.size(); ++i) {
        views_.push_back(viewOf(rules_[i]));
        const std::string_view piece = longestPiece(views_.back().words);
        if (piece.empty()) {
            unanchored_.push_back(i);
            continue;
        }
        // Rules with the same longest piece share one anchor; known->second is the new or existing
        // anchor's index. Only a new anchor is filed under its key, e.g. "tv" under "tv" and "ps5"
        // under "ps5", marking that key length.
        const auto [known, added] = anchorOf.try_emplace(piece, static_cast<std::uint32_t>(anchors_.size()));
        if (added) {
            anchors_.push_back({piece, {}});
            const std::size_t keyLength = std::min(piece.size(), KeyBytes);
            byKey_[piece.substr(0, keyLength)].push_back(known->second);
            keyLengths_[keyLength] = true;
        }
        anchors_[known->second].rules.push_back(i);
    }
}

std::vector<std::uint32_t> RuleIndex::matches(const monitor::DealFacts& deal) const
{
    const std::string_view title = deal.title;
    std::vector<std::uint32_t> found; // anchors whose piece occurs in the title
    for (std::size_t at = 0; at < title.size(); ++at) {
        const std::string_view rest = title.substr(at);
        // Each offset is tried with every key length the table holds, and the whole piece is then
        // checked from that offset.
        for (std::size_t length = 1; length <= KeyBytes && length <= rest.size(); ++length) {
            if (!keyLengths_[length])
                continue;
            const auto group = byKey_.find(rest.substr(0, length));
            if (group == byKey_.end())
                continue;
            for (const std::uint32_t anchor : group->second)
                if (rest.starts_with(anchors_[anchor].piece))
                    found.push_back(anchor);
        }
    }
    // A piece found at several offsets is listed once.
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());

    std::vector<std::uint32_t> candidates = unanchored_;
    for (const std::uint32_t anchor : found)
        candidates.insert(candidates.end(), anchors_[anchor].rules.begin(), anchors_[anchor].rules.end());
    // Each rule is either unanchored or under exactly one anchor, so the list has no duplicates;
    // sorting restores the order the rules were given in.
    std::sort(candidates.begin(), candidates.end());

    std::vector<std::uint32_t> taken;
    for (const std::uint32_t rule : candidates)
        if (monitor::matchesRule(views_[rule], deal))
            taken.push_back(rule);
    return taken;
}

} // namespace tessaro::server
