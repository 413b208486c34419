#include "server/scrape/SitePacer.h"

#include <algorithm>

namespace tessaro::server {

bool SitePacer::waitTurn(search::SiteId site, std::stop_token stop)
{
    std::unique_lock lock(mutex_);
    Clock::time_point& next = nextTurn_[static_cast<std::size_t>(site)];
    const Clock::time_point turn = std::max(Clock::now(), next);
    next = turn + spacing_;
    wake_.wait_until(lock, stop, turn, [] { return false; });
    return !stop.stop_requested();
}

} // namespace tessaro::server
