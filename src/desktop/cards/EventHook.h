#pragma once

#include <QObject>

#include <functional>

class QEvent;

namespace tessaro::desktop::cards {

// An event filter that hands the events of the objects it watches to a
// function. The card list and the presenter hook the wheel and mouse messages
// of controls they do not own this way, without subclassing them.
class EventHook final : public QObject {
    Q_OBJECT

public:
    // Returns true to stop the event, false to pass it on to the control.
    using Handler = std::function<bool(QObject* watched, QEvent* event)>;

    explicit EventHook(Handler handler, QObject* parent = nullptr);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Handler handler_;
};

} // namespace tessaro::desktop::cards
