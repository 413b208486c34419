#pragma once

#include <string>

namespace tessaro::controls {
class ControlState;
} // namespace tessaro::controls

namespace tessaro::search {

/// Why the search command refuses to start, as the message box text the user
/// is shown (title "注意"); empty when the criteria can be searched. Refused:
/// a keyword that is empty or only blanks, no deal site ticked, and, while
/// 选择框筛选价格 is ticked, a price bound that is not a number or a lowest
/// price above the highest: such criteria would give no result without
/// saying why.
std::string searchInputProblem(const controls::ControlState& controls);

} // namespace tessaro::search
