/*
 * Implements an eliding label. The whole caption is kept in caption_, and showCaption fits it to
 * the contents width and records what it put on the label in shown_. A text() that differs from
 * shown_ was set from outside with QLabel::setText. It is then taken as the caption on the next
 * resize, font or style change.
 */
#include "desktop/cards/CardLabel.h"

#include <QEvent>
#include <QMouseEvent>

namespace tessaro::desktop::cards {

CardLabel::CardLabel(QWidget* parent) : QLabel(parent)
{
}

void CardLabel::setEliding(bool eliding)
{
    if (eliding_ == eliding)
        return;
    // Read before eliding_ changes, because caption() answers from text() or from caption_
    // depending on the mode.
    const QString whole = caption();
    eliding_ = eliding;
    setCaption(whole);
}

QString CardLabel::caption() const
{
    if (!eliding_ || text() != shown_)
        return text();
    return caption_;
}

void CardLabel::setCaption(const QString& caption)
{
    if (!eliding_) {
        setText(caption);
        return;
    }
    caption_ = caption;
    showCaption();
}

void CardLabel::showCaption()
{
    if (!eliding_)
        return;
    // Shown whole where it fits; otherwise cut at the end, never at both
    // ends as a centred label does, and whole in the tooltip.
    const int room = contentsRect().width();
    const QFontMetrics metrics = fontMetrics();
    QString shown = caption_;
    // A room of 0 or less, as before the label is laid out, leaves the caption whole.
    if (room > 0 && metrics.horizontalAdvance(caption_) > room)
        shown = metrics.elidedText(caption_, Qt::ElideRight, room);
    shown_ = shown;
    if (text() != shown)
        setText(shown);
    // The tooltip is cleared when nothing was cut, so a fitting caption shows no tooltip.
    setToolTip(shown == caption_ ? QString() : caption_);
}

void CardLabel::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    if (eliding_) {
        // Taken again through caption(), so a text set from outside since the last fit is elided
        // instead of the old caption.
        caption_ = caption();
        showCaption();
    }
}

void CardLabel::changeEvent(QEvent* event)
{
    QLabel::changeEvent(event);
    const QEvent::Type type = event->type();
    if (eliding_ && (type == QEvent::FontChange || type == QEvent::StyleChange)) {
        caption_ = caption();
        showCaption();
    }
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

QString captionOf(const QLabel& label)
{
    // qobject_cast finds a CardLabel behind a plain QLabel reference, so callers need not know
    // which kind of label they hold.
    if (const auto* card = qobject_cast<const CardLabel*>(&label))
        return card->caption();
    return label.text();
}

void setCaptionOf(QLabel& label, const QString& caption)
{
    if (auto* card = qobject_cast<CardLabel*>(&label))
        card->setCaption(caption);
    else
        label.setText(caption);
}

} // namespace tessaro::desktop::cards

#include "moc_CardLabel.cpp"
