/*
 * Supplies the real monitor clock: uptime in milliseconds, and a wait on a private condition
 * variable that ends on timeout or a stop request.
 */
#include "monitor/MonitorClock.h"

#include "platform/Uptime.h"

#include <condition_variable>
#include <mutex>

namespace tessaro::monitor {

MonitorClock MonitorClock::system()
{
    return MonitorClock{
        .now = &platform::uptimeMilliseconds,
        .wait =
            [](std::chrono::milliseconds duration, std::stop_token stop) {
                std::mutex mutex;
                std::condition_variable_any woken;
                std::unique_lock lock(mutex);
                // The predicate is always false, so a spurious wake-up cannot end the wait early.
                woken.wait_for(lock, stop, duration, [] { return false; });
                return !stop.stop_requested();
            },
    };
}

} // namespace tessaro::monitor
