#pragma once

#include <QRect>

class QWidget;

namespace tessaro::desktop {

/// The main window on a screen lower than its design: the window keeps its
/// width and every control, and the card area gives up the height that is
/// missing, so that the monitor editor, 开始监控 and the status bar stay on
/// the screen.
class WindowFit {
public:
    /// Room left above and around the client area for a window manager's
    /// title bar and borders, which are not known before the window shows.
    static constexpr int FrameAllowance = 40;
    /// The card area keeps at least this height (a card and a little more).
    static constexpr int MinCardAreaHeight = 200;

    /// The client height for a screen whose free area is `available`: the
    /// designed height when it fits with its frame, otherwise what fits,
    /// never less than the card area's minimum allows.
    static int clientHeight(const QRect& available);

    /// Places the main window's own controls for `clientHeight` from their
    /// designed places: those beside the card area lose the missing height
    /// with it, those under it move up, and those lying over it stay inside
    /// it. The designed height leaves every control where it was designed.
    static void placeControls(QWidget& window, int clientHeight);
};

} // namespace tessaro::desktop
