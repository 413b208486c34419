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
/// spares that test for rules that cannot take the deal: a rule whose words
/// have a non-empty piece is tried only when that piece (its longest) occurs
/// in the deal's title, found by looking the title's bytes up in a table of
/// the pieces' first bytes. Rules that alert on the desktop only, or name no
/// push service, are left out.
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

    struct Anchor {
        std::string_view piece;             // the longest piece of the rules' words
        std::vector<std::uint32_t> rules;
    };

    std::vector<StoredRule> rules_;
    std::vector<monitor::RuleView> views_;   // into rules_' cells, which never move
    std::vector<std::uint32_t> unanchored_;  // rules whose words have no non-empty piece
    std::vector<Anchor> anchors_;
    // A piece's first min(size, KeyBytes) bytes → its anchors.
    std::unordered_map<std::string_view, std::vector<std::uint32_t>> byKey_;
    bool keyLengths_[KeyBytes + 1] = {};     // which key lengths the table holds
};

} // namespace tessaro::server
