#pragma once

#include <QIcon>
#include <QString>

class QWidget;

namespace tessaro::desktop {

/// The program's look: its own style sheet and icon, carried in the
/// program's resources.
class Skin {
public:
    /// The style sheet text; empty when the resource is missing.
    static QString styleSheet();

    /// The program's icon (for the window and the tray).
    static QIcon icon();

    /// Gives `window` and its children the style sheet, and every link
    /// label of the program its hover and press states.
    static void apply(QWidget& window);
};

} // namespace tessaro::desktop
