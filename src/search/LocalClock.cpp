#include "search/LocalClock.h"

#include <ctime>

namespace tessaro::search {

LocalDateTime systemLocalDateTime()
{
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
    // localtime_r, not localtime: workers of several sites call this at once.
    if (!localtime_r(&now, &parts))
        return {};
    return {parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec};
}

} // namespace tessaro::search
