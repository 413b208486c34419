#pragma once

#include "search/SiteId.h"

#include <array>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stop_token>

namespace tessaro::server {

/// Keeps the requests to each deal site at least `spacing` apart, whichever
/// thread makes them: each caller is given the site's next free turn and
/// waits for it.
class SitePacer {
public:
    explicit SitePacer(std::chrono::milliseconds spacing) : spacing_(spacing) {}

    /// Waits for the site's next turn. False when `stop` came first (the
    /// turn is then not taken back: the site only waits longer).
    bool waitTurn(search::SiteId site, std::stop_token stop);

private:
    using Clock = std::chrono::steady_clock;
    std::chrono::milliseconds spacing_;
    std::mutex mutex_;
    std::condition_variable_any wake_; // never notified: waits end by time or stop
    std::array<Clock::time_point, search::SiteCount> nextTurn_{};
};

} // namespace tessaro::server
