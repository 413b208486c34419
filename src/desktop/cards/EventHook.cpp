/*
 * Wraps a callable as a Qt event filter, so code can intercept events of objects it does not
 * subclass.
 */
#include "desktop/cards/EventHook.h"

#include <utility>

namespace tessaro::desktop::cards {

EventHook::EventHook(Handler handler, QObject* parent) : QObject(parent), handler_(std::move(handler))
{
}

bool EventHook::eventFilter(QObject* watched, QEvent* event)
{
    // With an empty handler, every event passes through.
    return handler_ ? handler_(watched, event) : false;
}

} // namespace tessaro::desktop::cards

#include "moc_EventHook.cpp"
