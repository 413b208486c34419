#pragma once

#include "app/ControlSpec.h"

#include <vector>

namespace tessaro::app {

/// Every control of the main window as designed, in the window's control
/// order: the visible controls, each child of the card area right after the
/// card area itself, then the auxiliary controls placed beyond the visible
/// width. Both front ends start from this table.
const std::vector<ControlSpec>& mainWindowControls();

} // namespace tessaro::app
