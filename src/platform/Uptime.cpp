#include "platform/Uptime.h"

#include <ctime>

namespace tessaro::platform {

std::int64_t uptimeMilliseconds()
{
    // CLOCK_BOOTTIME keeps counting while the machine sleeps, as an uptime
    // counter does; CLOCK_MONOTONIC would not.
    timespec now{};
    if (clock_gettime(CLOCK_BOOTTIME, &now) != 0)
        return 0;
    return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1'000'000;
}

} // namespace tessaro::platform
