/*
 * Implements ServiceClock on the system: wall time from system_clock in milliseconds, monotonic
 * readings and deadline waits on steady_clock.
 */
#include "server/ServiceClock.h"

namespace tessaro::server {

StoreTime SystemClock::now() const
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

ServiceClock::Instant SystemClock::monotonic() const
{
    return std::chrono::steady_clock::now();
}

bool SystemClock::waitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable_any& wake, Instant deadline,
                            std::stop_token stop, const std::function<bool()>& ready)
{
    // The stop_token overload returns early on a stop request; the predicate checks that ready is
    // non-empty before calling it.
    return wake.wait_until(lock, stop, deadline, [&ready] { return ready && ready(); });
}

} // namespace tessaro::server
