/*
 * Gives link labels hover and press feedback through a filter on the application that sees every
 * object's events. The filter lets through only the four enter, leave, press and release events,
 * and only on labels whose objectName is in the set built from the designed table. It flips the
 * "hovered" and "pressed" properties and repolishes the label so that the style sheet redraws it.
 */
#include "desktop/LinkLabelFeedback.h"

#include "desktop/QtText.h"
#include "display/CardTemplateControls.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QSet>
#include <QStyle>

namespace tessaro::desktop {

namespace {

void setState(QLabel& label, const char* property, bool on)
{
    // Skips the repolish when the property already has this value, for example on a second press
    // with no release in between.
    if (label.property(property).toBool() == on)
        return;
    label.setProperty(property, on);
    // A property selector is matched when the widget is polished.
    label.style()->unpolish(&label);
    label.style()->polish(&label);
    label.update();
}

} // namespace

void LinkLabelFeedback::install()
{
    static LinkLabelFeedback* installed = nullptr;
    // Without an application object nothing is installed, and a later call may try again.
    if (installed || !qApp)
        return;
    installed = new LinkLabelFeedback(qApp);
    qApp->installEventFilter(installed);
}

bool LinkLabelFeedback::isLinkLabel(const QObject& object)
{
    // The window's table marks them; a card's clones carry their template's
    // name.
    static const QSet<QString> names = [] {
        QSet<QString> linkLabels;
        for (const controls::DesignedControl& designed : display::mainWindowWithCardTemplate()) {
            if (designed.linkLabel)
                linkLabels.insert(fromUtf8(designed.name));
        }
        return linkLabels;
    }();
    return qobject_cast<const QLabel*>(&object) && names.contains(object.objectName());
}

bool LinkLabelFeedback::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::Enter && type != QEvent::Leave && type != QEvent::MouseButtonPress
        && type != QEvent::MouseButtonRelease)
        return false;
    if (!isLinkLabel(*watched))
        return false;
    auto& label = static_cast<QLabel&>(*watched);
    switch (type) {
    case QEvent::Enter:
        label.setCursor(Qt::PointingHandCursor);
        setState(label, "hovered", true);
        break;
    case QEvent::Leave:
        setState(label, "hovered", false);
        // Leaving also clears "pressed", so a press dragged off the label does not stay drawn as
        // pressed.
        setState(label, "pressed", false);
        break;
    case QEvent::MouseButtonPress:
        setState(label, "pressed", true);
        break;
    case QEvent::MouseButtonRelease:
        setState(label, "pressed", false);
        break;
    default:
        break;
    }
    // The label's own handlers still see the event.
    return false;
}

} // namespace tessaro::desktop

#include "moc_LinkLabelFeedback.cpp"
