#include "server/ServiceLog.h"

#include <chrono>
#include <ctime>

namespace tessaro::server {

void ServiceLog::write(std::string_view level, std::string_view message)
{
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm utc{};
    gmtime_r(&now, &utc);
    char stamp[32];
    const std::size_t length = std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", &utc);

    std::string line(stamp, length);
    line.append(" ").append(level).append(" ");
    for (const char c : message)
        line += (c == '\n' || c == '\r') ? ' ' : c;
    line += '\n';
    std::lock_guard lock(mutex_);
    out_ << line << std::flush;
}

} // namespace tessaro::server
