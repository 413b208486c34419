#pragma once

#include "controls/ControlState.h"
#include "cli/SearchCommandOptions.h"

namespace tessaro::cli {

// The search command's options as the window's controls: the headless search
// reads its criteria from the same controls the desktop's search does.

/// Puts the options into the window's controls the way a user would tick and
/// type them: named sites or platforms tick exactly those boxes, a price range
/// ticks 选择框筛选价格 and fills both bounds, the keyword fills 编辑框搜索词.
/// What the options do not name stays as loaded.
void applySearchOptions(controls::ControlState& controls, const SearchCommandOptions& options);

/// Ticks exactly the named site boxes and exactly the named platform boxes;
/// an empty list leaves its boxes as they are.
void tickNamedBoxes(controls::ControlState& controls, const std::vector<search::SiteId>& sites,
                    const std::vector<search::ShopPlatform>& platforms);

/// True when at least one of the six site boxes is ticked.
bool anySiteTicked(const controls::ControlState& controls);

} // namespace tessaro::cli
