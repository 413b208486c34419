#pragma once

#include "controls/ControlKind.h"

#include <string>
#include <string_view>
#include <vector>

namespace tessaro::controls {

/// A control as its window designs it: one row of the window's control
/// table. Both front ends start from these rows: the headless control state
/// keeps their states, the desktop builds its widgets from them.
struct DesignedControl {
    std::string name;
    ControlKind kind = ControlKind::Label;
    /// The designed control it lies in; empty for the window itself.
    std::string parent;
    /// Place and size in pixels within the parent.
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    /// Designed text: an edit box's text, a caption, the status bar's text.
    std::string text;
    bool visible = true;
    bool enabled = true;
    /// A label that acts as a link: it shows a pointing hand, and that the
    /// pointer rests on it or presses it.
    bool linkLabel = false;
    /// Whether Config.data keeps the control's state, when its kind is one
    /// that is kept; false leaves it out (the result table of one run).
    bool stored = true;
};

/// The exclusions of Config.data for a window: "[name]" for each control
/// of `controls` that is not stored.
std::string storedExclusions(const std::vector<DesignedControl>& controls);

} // namespace tessaro::controls
