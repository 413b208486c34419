#include "desktop/cards/EventHook.h"

#include <utility>

namespace tessaro::display::ui {

EventHook::EventHook(Handler handler, QObject* parent) : QObject(parent), handler_(std::move(handler))
{
}

bool EventHook::eventFilter(QObject* watched, QEvent* event)
{
    return handler_ ? handler_(watched, event) : false;
}

} // namespace tessaro::display::ui

#include "moc_EventHook.cpp"
