#pragma once

#include "app/ControlKind.h"

#include <string>

namespace tessaro::app {

/// A control as designed: its name, kind and the state it starts in.
struct ControlSpec {
    std::string name;
    ControlKind kind = ControlKind::Label;
    /// Designed text: an edit box's text, a caption, the status bar's text.
    std::string text;
    bool visible = true;
    /// Left position in pixels within the control's parent.
    int left = 0;
    bool enabled = true;
};

} // namespace tessaro::app
