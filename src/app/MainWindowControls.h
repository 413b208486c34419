#pragma once

#include "app/DesignedControl.h"

#include <vector>

namespace tessaro::app {

/// The client size of the main window: designed 2004 pixels wide, set to 833
/// when it is created so that only controls left of x = 833 are seen.
inline constexpr int DesignedWidth = 2004;
inline constexpr int ShownWidth = 833;
/// The client height: the monitor editor ends at y = 776 and the status bar
/// lies under it.
inline constexpr int ClientHeight = 800;
/// The height of the status bar, docked at the bottom edge.
inline constexpr int StatusBarHeight = 24;

/// The card area, which the card template is designed inside.
inline constexpr std::string_view CardArea = "图片框背板";

/// The main window's own controls as designed, in the window's control
/// order: the visible controls, each child of the card area right after the
/// card area itself, then the auxiliary controls placed beyond the visible
/// width. The card template inside the card area has a table of its own
/// (display/CardTemplateControls.h).
const std::vector<DesignedControl>& mainWindowControls();

} // namespace tessaro::app
