#pragma once

#include "server/ServiceClock.h"

#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>

namespace tessaro::server {

/// Requests per client per minute: each client address may make `perMinute`
/// requests in each minute-long window that starts with its first request;
/// 0 allows everything. Windows that have ended are forgotten, so a flood
/// from many addresses cannot grow the table without end.
class RequestRate {
public:
    using Instant = ServiceClock::Instant;

    explicit RequestRate(int perMinute) : perMinute_(perMinute) {}

    /// A new limit, from the next request on (a reload of the settings).
    void setLimit(int perMinute);

    /// Counts one request of `client` at `now`, a monotonic reading; false
    /// when it is over the limit.
    bool admit(const std::string& client, Instant now);

private:
    struct Window {
        Instant start;
        int count = 0;
    };
    void forgetEnded(Instant now);

    int perMinute_;
    std::mutex mutex_;
    std::unordered_map<std::string, Window> windows_;
    Instant lastSweep_{};
};

} // namespace tessaro::server
