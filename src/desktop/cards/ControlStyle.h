#pragma once

#include <QCursor>
#include <QFont>
#include <QMargins>
#include <QPalette>
#include <QString>

#include <optional>

class QWidget;

namespace tessaro::desktop::cards {

// The style properties of a label or picture box: everything about its look
// and behaviour besides geometry, visibility, enabled state and content. The
// card list only copies them, from a template control to its clones, so one
// snapshot per template serves every card.
struct ControlStyle {
    // Any widget. Font and palette only when set on the control itself, so a
    // clone keeps inheriting what its template inherited.
    std::optional<QFont> font;
    std::optional<QPalette> palette;
    std::optional<QCursor> cursor;
    bool autoFillBackground = false;
    QString styleSheet;
    QString toolTip;
    QMargins contentsMargins;
    Qt::FocusPolicy focusPolicy = Qt::NoFocus;
    bool transparentForMouse = false;

    // Frames (labels and picture boxes are frames).
    int frameStyle = 0;
    int lineWidth = 1;
    int midLineWidth = 0;

    // Labels.
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
    Qt::TextFormat textFormat = Qt::AutoText;
    Qt::TextInteractionFlags textInteraction = Qt::LinksAccessibleByMouse;
    int margin = 0;
    int indent = -1;
    bool wordWrap = false;
    bool scaledContents = false;
    bool openExternalLinks = false;
};

// Reads the style properties of `control`.
ControlStyle snapshotStyle(const QWidget& control);

// Gives `control` the style properties of `style` that apply to its kind.
void applyStyle(QWidget& control, const ControlStyle& style);

} // namespace tessaro::desktop::cards
