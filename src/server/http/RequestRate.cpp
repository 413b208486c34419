/*
 * Counts requests per client address in fixed one-minute windows under one mutex, and sweeps ended
 * windows at most once a minute. With a limit of 2, requests at 0 s and 10 s pass, one at 20 s is
 * refused, and one at 60 s opens a new window.
 */
#include "server/http/RequestRate.h"

namespace tessaro::server {

namespace {

constexpr auto WindowLength = std::chrono::minutes(1);

} // namespace

void RequestRate::setLimit(int perMinute)
{
    std::lock_guard lock(mutex_);
    perMinute_ = perMinute;
}

bool RequestRate::admit(const std::string& client, Instant now)
{
    std::lock_guard lock(mutex_);
    if (perMinute_ <= 0)
        return true;
    if (now - lastSweep_ >= WindowLength)
        forgetEnded(now);
    Window& window = windows_[client];
    if (window.count == 0 || now - window.start >= WindowLength)
        window = {now, 0};
    if (window.count >= perMinute_)
        return false;
    ++window.count;
    return true;
}

void RequestRate::forgetEnded(Instant now)
{
    lastSweep_ = now;
    std::erase_if(windows_, [now](const auto& entry) { return now - entry.second.start >= WindowLength; });
}

} // namespace tessaro::server
