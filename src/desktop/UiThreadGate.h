#pragma once

#include <QObject>

#include <functional>
#include <memory>
#include <mutex>

namespace tessaro::desktop {

/// Runs work on the UI thread for callers on any thread. A call from the UI
/// thread runs at once; a call from another thread is queued to the UI
/// thread's event loop, and the caller waits until it has run (call) or goes
/// on at once (post).
///
/// Closing the gate (on the UI thread, before the window goes away) drops
/// every queued call and releases its caller, and makes later calls from
/// other threads return without running, so a worker is never left waiting
/// for a window that no longer processes events.
class UiThreadGate {
public:
    /// Made on the UI thread.
    UiThreadGate();
    ~UiThreadGate();
    UiThreadGate(const UiThreadGate&) = delete;
    UiThreadGate& operator=(const UiThreadGate&) = delete;

    bool onUiThread() const;

    /// Runs `work` on the UI thread and returns once it has run; false when
    /// it did not run because the gate is closed.
    bool call(const std::function<void()>& work);

    /// Queues `job` to the UI thread without waiting (from the UI thread as
    /// well). When the job cannot run, because the gate is closed before or
    /// after it was queued, `dropped` runs instead, on the thread that sees it
    /// dropped.
    void post(std::function<void()> job, std::function<void()> dropped = {});

    /// Drops the queued work and refuses work from other threads from now
    /// on. Called on the UI thread.
    void close();

private:
    // Guards closed_ together with the queueing of work, so nothing is
    // queued once close() has dropped what was queued.
    std::mutex mutex_;
    bool closed_ = false;
    std::unique_ptr<QObject> context_;
};

} // namespace tessaro::desktop
