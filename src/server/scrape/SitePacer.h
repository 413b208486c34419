#pragma once

#include "search/SiteId.h"
#include "server/ServiceClock.h"

#include <array>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stop_token>

namespace tessaro::server {

/// Keeps the requests to each deal site at least `spacing` apart, whichever
/// thread makes them: each caller is given the site's next free turn and
/// waits for it on `clock`, which must outlive the pacer.
class SitePacer {
public:
    SitePacer(ServiceClock& clock, std::chrono::milliseconds spacing) : clock_(clock), spacing_(spacing) {}

    /// Waits for the site's next turn. False when `stop` came first (the
    /// turn is then not taken back: the site only waits longer).
    bool waitTurn(search::SiteId site, std::stop_token stop);

private:
    ServiceClock& clock_;
    std::chrono::milliseconds spacing_;
    std::mutex mutex_;
    std::condition_variable_any wake_; // never notified: waits end by time or stop
    std::array<ServiceClock::Instant, search::SiteCount> nextTurn_{};
};

} // namespace tessaro::server
