#pragma once

#include <QObject>

#include <functional>

class QSocketNotifier;

namespace tessaro::desktop {

/// SIGTERM and SIGHUP (a shutdown, a closed session, `kill`) reach the event
/// loop as a call of `onSignal` on the UI thread, so the window can save and
/// end as when it is closed. The handler only writes a byte to a pipe, which
/// is all a signal handler may safely do.
class TerminationSignals final : public QObject {
public:
    explicit TerminationSignals(std::function<void()> onSignal, QObject* parent = nullptr);
    ~TerminationSignals() override;

private:
    std::function<void()> onSignal_;
    QSocketNotifier* notifier_ = nullptr;
};

} // namespace tessaro::desktop
