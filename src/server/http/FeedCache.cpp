#include "server/http/FeedCache.h"

#include "server/http/FeedEncoder.h"
#include "server/http/PriceHistoryReply.h"

namespace tessaro::server {

FeedCache::FeedCache(ServiceStore& store, ServiceClock& clock, std::chrono::milliseconds recheck)
    : store_(store), clock_(clock), recheck_(recheck)
{
}

std::shared_ptr<const EncodedFeed> FeedCache::snapshot() const
{
    std::lock_guard lock(snapshotLock_);
    return feed_;
}

std::shared_ptr<const EncodedFeed> FeedCache::current()
{
    const auto now = clock_.monotonic().time_since_epoch().count();
    const auto due = lastCheck_.load() + std::chrono::duration_cast<ServiceClock::Instant::duration>(recheck_).count();
    std::shared_ptr<const EncodedFeed> feed = snapshot();
    if (feed && !changed_.load() && now < due)
        return feed;
    // Someone else is rebuilding: serve what there is, unless there is none.
    std::unique_lock rebuilding(refreshLock_, std::defer_lock);
    if (feed) {
        if (!rebuilding.try_lock())
            return feed;
    } else {
        rebuilding.lock();
    }
    refresh();
    return snapshot();
}

void FeedCache::refresh()
{
    // Cleared before the store is asked, so a change made meanwhile is
    // looked at again by the next request.
    changed_.store(false);
    lastCheck_.store(clock_.monotonic().time_since_epoch().count());
    const StoreResult<DealsVersion> version = store_.dealsVersion();
    if (!version) {
        changed_.store(true);
        return;
    }
    if (const auto old = snapshot(); old && old->version == *version)
        return;
    StoreResult<std::vector<StoredDeal>> deals = store_.newestDeals(FeedDealLimit);
    if (!deals) {
        changed_.store(true);
        return;
    }
    auto fresh = std::make_shared<EncodedFeed>();
    fresh->body = encodeDealFeed(*deals, historicLows(store_, *deals, clock_.now()));
    fresh->deals = static_cast<int>(deals->size());
    fresh->version = *version;
    std::lock_guard lock(snapshotLock_);
    feed_ = std::move(fresh);
}

} // namespace tessaro::server
