#pragma once

#include <optional>
#include <string_view>

namespace tessaro::app::ui {

/// The client size of the main window: designed 2004 pixels wide, set to 833
/// when it is created so that only controls left of x = 833 are seen.
inline constexpr int DesignedWidth = 2004;
inline constexpr int ShownWidth = 833;
/// The client height: the monitor editor ends at y = 776 and the status bar
/// lies under it.
inline constexpr int ClientHeight = 800;
/// The height of the status bar, docked at the bottom edge.
inline constexpr int StatusBarHeight = 24;

/// Where a control sits apart from its left position (which the window's
/// control table gives): its parent, top, width and height, in pixels within
/// the parent.
struct ControlPlace {
    std::string_view parent; ///< empty: the window itself
    int top = 0;
    int width = 0;
    int height = 0;
};

/// The place of a control the window builds; nothing for a control of the
/// card template, which the result presenter builds inside 图片框背板, and for
/// a name the window does not know.
std::optional<ControlPlace> controlPlace(std::string_view name);

} // namespace tessaro::app::ui
