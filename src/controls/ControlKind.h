#pragma once

namespace tessaro::controls {

/// The kinds of control the main window is built from.
enum class ControlKind {
    Label,
    EditBox,
    Button,
    CheckBox,
    RadioButton,
    ComboBox,
    ListBox,
    PictureBox,
    ScrollBar,
    ReportList,
    StatusBar,
    WebBrowser,
    Timer,
};

} // namespace tessaro::controls
