#pragma once

#include <QString>

class QObject;
class QWidget;

namespace tessaro::desktop::cards {

struct ControlStyle;

// Qt cannot copy an arbitrary widget, so the card list clones the kinds it
// uses itself: picture boxes, labels (card labels with their click signals),
// and for the viewport frame any frame or plain widget.
//
// The clone is a new control of the same kind under `parent`, with the
// source's name, geometry, enabled and hidden state, content (caption or
// picture) and `style`. A card label's clone forwards its clicks to the
// source's signals, so the handlers connected to a template hear every clone.
QWidget* cloneControl(QWidget& source, QWidget* parent, const ControlStyle& style);

// The tag of a control: a short text the card list writes on every clone
// (the card's record index), kept as the control's "tag" property.
QString controlTag(const QObject& control);
void setControlTag(QObject& control, const QString& tag);

} // namespace tessaro::desktop::cards
