#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <stop_token>

namespace tessaro::monitor {

/// The time source of the monitoring cycle: milliseconds since the system
/// started and a wait that a stop request ends early. Tests replace both to
/// run the start-up grace and the intervals without waiting.
struct MonitorClock {
    /// Milliseconds since the system started.
    std::function<std::int64_t()> now;
    /// Waits `duration`, or less when `stop` is requested; true when the
    /// whole duration passed.
    std::function<bool(std::chrono::milliseconds duration, std::stop_token stop)> wait;

    /// The system's uptime counter and a real wait.
    static MonitorClock system();
};

} // namespace tessaro::monitor
