#include "desktop/WindowFit.h"

#include "controls/MainWindowControls.h"
#include "desktop/QtText.h"

#include <QWidget>

#include <algorithm>

namespace tessaro::desktop {

namespace {

const controls::DesignedControl* designedCardArea()
{
    for (const controls::DesignedControl& designed : controls::mainWindowControls()) {
        if (designed.name == controls::CardArea)
            return &designed;
    }
    return nullptr;
}

} // namespace

int WindowFit::clientHeight(const QRect& available)
{
    const controls::DesignedControl* cardArea = designedCardArea();
    const int lowest = controls::ClientHeight - (cardArea ? cardArea->height - MinCardAreaHeight : 0);
    const int fits = available.height() - FrameAllowance;
    return std::clamp(fits, lowest, controls::ClientHeight);
}

void WindowFit::placeControls(QWidget& window, int clientHeight)
{
    const controls::DesignedControl* cardArea = designedCardArea();
    if (!cardArea)
        return;
    const int loss = std::max(0, controls::ClientHeight - clientHeight);
    const int cardTop = cardArea->top;
    const int cardBottom = cardArea->top + cardArea->height;
    const int newCardBottom = cardBottom - loss;
    // Controls that reach within a few pixels of both edges of the card
    // area are its frame (the scroll bar, the loading picture, the start
    // page's browser when it is moved over the cards).
    constexpr int Slack = 10;

    for (const controls::DesignedControl& designed : controls::mainWindowControls()) {
        if (!designed.parent.empty() || designed.kind == controls::ControlKind::Timer)
            continue;
        auto* widget = window.findChild<QWidget*>(fromUtf8(designed.name), Qt::FindDirectChildrenOnly);
        if (!widget)
            continue;
        const int bottom = designed.top + designed.height;
        int top = designed.top;
        int height = designed.height;
        if (designed.top <= cardTop + Slack && bottom >= cardBottom - Slack) {
            height -= loss;
        } else if (designed.top >= cardBottom - Slack) {
            // Auxiliary controls beyond the shown width are never seen.
            if (designed.left >= controls::ShownWidth)
                continue;
            top -= loss;
        } else if (designed.top > cardTop && bottom > newCardBottom) {
            top = std::max(cardTop, top - (bottom - newCardBottom));
        }
        widget->setGeometry(widget->x(), top, widget->width(), height);
    }
}

} // namespace tessaro::desktop
