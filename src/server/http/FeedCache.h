#pragma once

#include "server/ServiceClock.h"
#include "server/store/ServiceStore.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>

namespace tessaro::server {

/// One encoded feed, as served.
struct EncodedFeed {
    std::string body;
    int deals = 0;
    DealsVersion version;
};

/// The deal feed, encoded once per change of the store and served from
/// memory. A change made through this process (markChanged) is picked up at
/// the next request; one made by another process sharing the database at the
/// first request after `recheck` has passed, which asks the store for its
/// deals version (a cheap query) and encodes again only when it moved.
/// While one request rebuilds, the others are served the previous feed.
class FeedCache {
public:
    /// `clock` times the rechecks and gives the time the feed's lowest-price
    /// marks are reckoned from. `store` and `clock` must outlive the cache.
    FeedCache(ServiceStore& store, ServiceClock& clock, std::chrono::milliseconds recheck = std::chrono::seconds(1));

    /// The current feed; null only when the store could not give a first one.
    std::shared_ptr<const EncodedFeed> current();
    /// Deals were added: the next request looks at the store.
    void markChanged() { changed_.store(true); }

private:
    std::shared_ptr<const EncodedFeed> snapshot() const;
    void refresh();

    ServiceStore& store_;
    ServiceClock& clock_;
    std::chrono::milliseconds recheck_;
    std::atomic<bool> changed_{true};
    std::atomic<ServiceClock::Instant::rep> lastCheck_{0}; // monotonic, of the last look at the store
    mutable std::mutex snapshotLock_;                      // guards feed_ (copying the pointer only)
    std::mutex refreshLock_;                               // one rebuild at a time
    std::shared_ptr<const EncodedFeed> feed_;
};

} // namespace tessaro::server
