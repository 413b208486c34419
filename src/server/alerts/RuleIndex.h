#pragma once

#include "monitor/DealMatching.h"
#include "server/store/StoreRecords.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tessaro::server {

/// The uploaded rules that push to a phone, arranged for matching many deals
/// against many machines' rules. Whether a rule takes a deal is decided by
/// the monitoring pass's own test (monitor::matchesRule); the index only
/// spares that test for rules that cannot take the deal: a rule is tried
/// only when every non-empty piece of its words occurs in the deal's title.
/// The pieces found in a title are looked up by the title's bytes in a table
/// of the pieces' first bytes, so a deal costs about as much as its title is
/// long, not as many rules as there are. Rules that alert on the desktop
/// only, or name no push service, are left out.
class RuleIndex {
public:
    explicit RuleIndex(std::vector<StoredRule> rules);
    RuleIndex(const RuleIndex&) = delete;
    RuleIndex& operator=(const RuleIndex&) = delete;

    /// How many rules may push.
    std::size_t size() const { return rules_.size(); }
    const StoredRule& rule(std::uint32_t index) const { return rules_[index]; }

    /// The rules that take the deal, as indexes in the order the rules were
    /// given.
    std::vector<std::uint32_t> matches(const monitor::DealFacts& deal) const;

    /// The view matchesRule tests of an uploaded rule: ticked (only ticked
    /// rules are uploaded), its cells as the line gave them.
    static monitor::RuleView viewOf(const StoredRule& rule);

private:
    // The most bytes of a piece that its table key holds: one character of
    // Chinese text, so a title needs few lookups per byte.
    static constexpr std::size_t KeyBytes = 3;

    struct Piece {
        std::string_view text;            // a non-empty piece of some rules' words
        std::vector<std::uint32_t> rules; // the rules whose words hold it
    };

    std::vector<StoredRule> rules_;
    std::vector<monitor::RuleView> views_;   // into rules_' cells, which never move
    std::vector<std::uint16_t> pieceCounts_; // each rule's distinct non-empty pieces
    std::vector<std::uint32_t> pieceless_;   // rules whose words have no non-empty piece
    std::vector<Piece> pieces_;
    // A piece's first min(size, KeyBytes) bytes → the pieces starting so.
    std::unordered_map<std::string_view, std::vector<std::uint32_t>> byKey_;
    bool keyLengths_[KeyBytes + 1] = {}; // which key lengths the table holds
};

} // namespace tessaro::server
