/*
 * Hands out each site's turns in order of arrival: a caller gets the later of now and the site's
 * next turn, and that turn moves on by the spacing.
 */
#include "server/scrape/SitePacer.h"

#include <algorithm>

namespace tessaro::server {

bool SitePacer::waitTurn(search::SiteId site, std::stop_token stop)
{
    std::unique_lock lock(mutex_);
    ServiceClock::Instant& next = nextTurn_[static_cast<std::size_t>(site)];
    const ServiceClock::Instant turn = std::max(clock_.monotonic(), next);
    next = turn + spacing_;
    clock_.waitUntil(lock, wake_, turn, stop, {});
    return !stop.stop_requested();
}

} // namespace tessaro::server
