/*
 * Makes a new control of the same kind as a template control, then copies its name, style,
 * geometry, flags, tag and content onto it. Also reads and writes the dynamic "tag" property the
 * card list uses.
 */
#include "desktop/cards/WidgetCloner.h"

#include "desktop/cards/CardLabel.h"
#include "desktop/cards/ControlStyle.h"
#include "desktop/cards/PictureBox.h"

#include <QLabel>
#include <QVariant>

namespace tessaro::desktop::cards {

namespace {

constexpr const char* TagProperty = "tag";

// Kinds are tested from the most specific: a PictureBox is a QFrame, so it must be matched before
// the frame case. Any other kind becomes a plain QWidget.
QWidget* newControlLike(QWidget& source, QWidget* parent)
{
    if (auto* label = qobject_cast<CardLabel*>(&source)) {
        auto* clone = new CardLabel(parent);
        // Signal to signal: the template's signal fires with the clone as the
        // source, so its handlers find the card the click belongs to.
        QObject::connect(clone, &CardLabel::leftButtonReleased, label, &CardLabel::leftButtonReleased);
        QObject::connect(clone, &CardLabel::doubleClicked, label, &CardLabel::doubleClicked);
        clone->setEliding(label->isEliding());
        clone->setCaption(label->caption());
        return clone;
    }
    if (auto* box = qobject_cast<PictureBox*>(&source)) {
        auto* clone = new PictureBox(parent);
        clone->setPicture(box->picture());
        return clone;
    }
    if (auto* label = qobject_cast<QLabel*>(&source)) {
        auto* clone = new QLabel(parent);
        clone->setText(label->text());
        return clone;
    }
    if (qobject_cast<QFrame*>(&source))
        return new QFrame(parent);
    return new QWidget(parent);
}

} // namespace

QWidget* cloneControl(QWidget& source, QWidget* parent, const ControlStyle& style)
{
    QWidget* clone = newControlLike(source, parent);
    clone->setObjectName(source.objectName());
    applyStyle(*clone, style);
    clone->setGeometry(source.geometry());
    // Reads the source's own disabled flag, not isEnabled, which would also reflect a disabled
    // ancestor.
    clone->setEnabled(!source.testAttribute(Qt::WA_ForceDisabled));
    const QVariant tag = source.property(TagProperty);
    // The tag is copied only when the source has one.
    if (tag.isValid())
        clone->setProperty(TagProperty, tag);
    // Visibility is set last, so a shown clone appears with its final style and geometry.
    clone->setVisible(!source.isHidden());
    return clone;
}

QString controlTag(const QObject& control)
{
    return control.property(TagProperty).toString();
}

void setControlTag(QObject& control, const QString& tag)
{
    control.setProperty(TagProperty, tag);
}

} // namespace tessaro::desktop::cards
