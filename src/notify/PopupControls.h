#pragma once

#include "controls/DesignedControl.h"

#include <string_view>
#include <vector>

namespace tessaro::notify {

/// The alert popup's window: 242 × 107 pixels.
inline constexpr int PopupWidth = 242;
inline constexpr int PopupHeight = 107;
/// The gap between the popup and the right edge of the screen's free area.
inline constexpr int PopupRightGap = 10;

// The designed name of every control of the popup, in the table's order.
// Code finds a control by these names only.
inline constexpr char PopupBackground[] = "图片框底图";
inline constexpr char PopupIcon[] = "图片框1";
/// The popup's title line.
inline constexpr char PopupTitleLabel[] = "透明标签标题";
/// A click on it closes the popup.
inline constexpr char PopupCloseIcon[] = "图片框2";
/// The message; a click on it brings the main window back.
inline constexpr char PopupMessageLabel[] = "透明标签信息";
/// The fade-in timer.
inline constexpr char PopupFadeTimer[] = "时钟透明";

/// The fade-in: every tick adds FadeStep to the opacity level (0 to 255);
/// the timer stops once the level passes 255, so the window is fully opaque
/// at the 26th tick, 1.3 s after it appeared.
inline constexpr int FadeStep = 10;
inline constexpr int FadeTickMilliseconds = 50;
inline constexpr int FadeOpaque = 255;

/// The popup's controls as designed, in their stacking order (later ones lie
/// above earlier ones). Places are relative to the popup window, whose own
/// size is PopupWidth × PopupHeight; the background picture is designed
/// larger than the window and is cut at its edges. The two labels are drawn
/// without a background of their own, over the background picture.
const std::vector<controls::DesignedControl>& popupControls();

} // namespace tessaro::notify
