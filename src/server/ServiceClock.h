#pragma once

#include "server/store/StoreRecords.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <stop_token>

namespace tessaro::server {

/// The one clock of the service's parts (the listener, the feed cache, the
/// scrape scheduler and its site pacer, the push monitoring): every reading
/// of the time and every timed wait goes through it, so that a test can run
/// the parts on a clock that only moves when the test moves it.
class ServiceClock {
public:
    /// A monotonic reading: spacing, intervals and time-outs are reckoned in
    /// these, never in wall time, which may jump.
    using Instant = std::chrono::steady_clock::time_point;

    virtual ~ServiceClock() = default;

    /// Wall time, in milliseconds since the Unix epoch, as the store keeps it.
    virtual StoreTime now() const = 0;
    /// The monotonic reading.
    virtual Instant monotonic() const = 0;

    /// Waits on `wake` until `ready()` holds, the monotonic reading reaches
    /// `deadline`, or `stop` is requested. `lock` holds the mutex under which
    /// `wake` is notified and `ready` is read; it is held again on return.
    /// Returns ready(). An empty `ready` is never ready: the wait ends by
    /// time or stop only.
    virtual bool waitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable_any& wake, Instant deadline,
                           std::stop_token stop, const std::function<bool()>& ready) = 0;

    /// waitUntil with the deadline `timeout` after the current reading.
    bool waitFor(std::unique_lock<std::mutex>& lock, std::condition_variable_any& wake,
                 std::chrono::milliseconds timeout, std::stop_token stop, const std::function<bool()>& ready)
    {
        return waitUntil(lock, wake, monotonic() + timeout, std::move(stop), ready);
    }
};

/// The system's clocks: the wall clock for now(), the steady clock for the
/// monotonic reading and the waits.
class SystemClock final : public ServiceClock {
public:
    StoreTime now() const override;
    Instant monotonic() const override;
    bool waitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable_any& wake, Instant deadline,
                   std::stop_token stop, const std::function<bool()>& ready) override;
};

} // namespace tessaro::server
