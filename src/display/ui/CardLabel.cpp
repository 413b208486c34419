/*
 * Reports a left-button release or double-click as a signal carrying this label, after the plain
 * label's own handling has run first.
 */
#include "display/ui/CardLabel.h"

#include <QMouseEvent>

namespace tessaro::display::ui {

CardLabel::CardLabel(QWidget* parent) : QLabel(parent)
{
}

void CardLabel::mouseReleaseEvent(QMouseEvent* event)
{
    QLabel::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton)
        Q_EMIT leftButtonReleased(this);
}

void CardLabel::mouseDoubleClickEvent(QMouseEvent* event)
{
    QLabel::mouseDoubleClickEvent(event);
    if (event->button() == Qt::LeftButton)
        Q_EMIT doubleClicked(this);
}

} // namespace tessaro::display::ui
