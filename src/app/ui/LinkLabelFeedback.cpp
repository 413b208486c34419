/*
 * Gives eight named QLabels link-like feedback: a pointing-hand cursor on hover, and boolean
 * dynamic properties "hovered" and "pressed" that a style sheet can match. install puts one filter
 * object on the whole application, so eventFilter sees the events of every object. It narrows them
 * first by event type, then with isLinkLabel, and updates the properties through setState. The
 * filter never consumes an event.
 */
#include "app/ui/LinkLabelFeedback.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QStyle>

#include <array>

namespace tessaro::app::ui {

namespace {

// Writes the property and re-polishes only when the value actually changes, so repeated Enter or
// Release events do not repolish the label each time.
void setState(QLabel& label, const char* property, bool on)
{
    if (label.property(property).toBool() == on)
        return;
    label.setProperty(property, on);
    // A property selector is matched when the widget is polished.
    label.style()->unpolish(&label);
    label.style()->polish(&label);
    label.update();
}

} // namespace

// The function-local static makes every later call a no-op once a filter exists. Without a
// QApplication nothing is installed, and a later call can still install. The filter is parented to
// qApp, which deletes it.
void LinkLabelFeedback::install()
{
    static LinkLabelFeedback* installed = nullptr;
    if (installed || !qApp)
        return;
    installed = new LinkLabelFeedback(qApp);
    qApp->installEventFilter(installed);
}

bool LinkLabelFeedback::isLinkLabel(const QObject& object)
{
    static const std::array<QString, 8> names{
        QStringLiteral("标签商品链接1"),   QStringLiteral("标签商品链接2"), QStringLiteral("标签商品链接3"),
        QStringLiteral("标签商品链接4"),   QStringLiteral("标签商品直达链接"), QStringLiteral("标签复制文案"),
        QStringLiteral("标签商品标题"),    QStringLiteral("标签问号1"),
    };
    // Only QLabels qualify, so an object of another type that carries one of these names is
    // ignored.
    if (!qobject_cast<const QLabel*>(&object))
        return false;
    const QString name = object.objectName();
    for (const QString& link : names)
        if (name == link)
            return true;
    return false;
}

bool LinkLabelFeedback::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    // The cheap type test runs before the name comparison because every event of every object in
    // the application passes through this filter.
    if (type != QEvent::Enter && type != QEvent::Leave && type != QEvent::MouseButtonPress
        && type != QEvent::MouseButtonRelease)
        return false;
    if (!isLinkLabel(*watched))
        return false;
    // isLinkLabel has already confirmed through qobject_cast that the object is a QLabel.
    auto& label = static_cast<QLabel&>(*watched);
    switch (type) {
    case QEvent::Enter:
        label.setCursor(Qt::PointingHandCursor);
        setState(label, "hovered", true);
        break;
    // Leave clears pressed as well, so a press that is dragged off the label does not leave it
    // drawn as pressed.
    case QEvent::Leave:
        setState(label, "hovered", false);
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

} // namespace tessaro::app::ui
