#pragma once

#include "controls/ControlState.h"
#include "cli/RulesCommandOptions.h"

namespace tessaro::cli {

/// Fills the rule editor the way a user would before pressing 按钮加入监控:
/// the words, filter, price and push-key boxes get their options' texts (a
/// box whose option is left out is emptied), 选择框监控筛选价格 is ticked
/// exactly when a price range is given, and named sites or platforms tick
/// exactly those search-bar boxes, as `search` ticks them; boxes of a kind
/// the options do not name stay as loaded.
void applyRuleEditorOptions(controls::ControlState& controls, const RuleEditorOptions& options);

} // namespace tessaro::cli
