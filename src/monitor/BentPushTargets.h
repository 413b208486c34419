#pragma once

#include "controls/ControlState.h"

#include <string>
#include <string_view>
#include <vector>

namespace tessaro::monitor {

// What the user is told about push targets that are bent (isBentPushTarget):
// a key or uid of another shape than its push service issues, which is never
// sent to. Each message names the rules by their words.

/// A rule as messages name it: its words in quotation marks, or "无监控词的
/// 监控" for a rule without words.
std::string ruleLabel(std::string_view words);

/// The labels of `words`, joined by "、"; after the first ten, "等 N 条".
std::string ruleLabels(const std::vector<std::string>& words);

/// What the rule editor says when the push key of the rule with `words`
/// is not of the shape its push service issues (nothing was sent).
std::string malformedPushKeyMessage(std::string_view words);

/// What a paste adds to its closing message for the rules (by words) whose
/// lines it refused for a bent push target.
std::string refusedPasteMessage(const std::vector<std::string>& words);

/// After Config.data was read: every ticked rule of the monitor list with a
/// bent push target is unticked, its cells kept as they were, so nothing the
/// user wrote is lost and the monitoring pass leaves it alone. Gives the one
/// notice that says so, naming the rules; nothing when there were none.
std::vector<std::string> untickBentRules(controls::ControlState& controls);

} // namespace tessaro::monitor
