#pragma once

#include <QObject>

namespace tessaro::desktop {

/// Shows on every link label of the window's table (the coupon and direct
/// links of a card, its title and copy label, the help mark) that the pointer rests on it and
/// that it is pressed: it sets the labels' "hovered" and "pressed"
/// properties, which the style sheet draws, and gives them a pointing-hand
/// cursor. Installed once on the application, so the labels of cards made
/// later are covered too.
class LinkLabelFeedback final : public QObject {
    Q_OBJECT

public:
    /// Installs the one filter of the process; later calls do nothing.
    static void install();

    static bool isLinkLabel(const QObject& object);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    using QObject::QObject;
};

} // namespace tessaro::desktop
