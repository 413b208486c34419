#pragma once

#include "search/ShopPlatform.h"
#include "search/SiteId.h"

#include <optional>
#include <string>
#include <vector>

namespace tessaro::cli {

/// The subcommands of `tessaro-cli rules`.
enum class RulesAction { None, List, Add, Delete, Copy, Paste, Upload, Try };

/// What `rules add` puts into the rule editor. An edit box whose option is
/// left out is emptied; empty lists of sites or platforms leave those boxes
/// as Config.data has them.
struct RuleEditorOptions {
    std::string words;
    std::string filter;
    bool priceFilter = false; ///< --price given: 选择框监控筛选价格 ticked
    std::string minPrice;
    std::string maxPrice;
    std::vector<search::SiteId> sites;
    std::vector<search::ShopPlatform> platforms;
    std::string push;

    friend bool operator==(const RuleEditorOptions&, const RuleEditorOptions&) = default;
};

/// What `tessaro-cli rules` was asked to do.
struct RulesCommandOptions {
    RulesAction action = RulesAction::None;
    bool help = false;
    bool yes = false;         ///< the answer to a question: Yes with --yes, otherwise No
    RuleEditorOptions editor; ///< add
    std::optional<int> row;   ///< delete, copy and try: the rule's 1-based number
    int days = 7;             ///< try: how many days of past deals

    friend bool operator==(const RulesCommandOptions&, const RulesCommandOptions&) = default;
};

} // namespace tessaro::cli
