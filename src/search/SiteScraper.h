#pragma once

#include "search/DealItem.h"
#include "search/SiteId.h"

#include <functional>
#include <memory>
#include <stop_token>
#include <string>

namespace tessaro::controls {
class ControlState;
} // namespace tessaro::controls

namespace tessaro::settings {
class Settings;
} // namespace tessaro::settings

namespace tessaro::search {

/// One deal ready to be put into the result table and shown as a card.
struct DealHandOver {
    DealItem deal;
    /// The deal's description goes to its card only; the table's description
    /// column stays empty (a site whose description is for display only).
    bool descriptionOnCardOnly = false;
    /// Runs under the result lock, right before the row is inserted: the
    /// fields a site completes at that point (update time, description, …).
    std::function<void(DealItem&)> completeUnderLock;
};

/// Where a site worker hands its kept deals. The search controller implements
/// it: take the result lock, run completeUnderLock, insert the row at its
/// place, hand it to the window and wait for the card, release the lock.
class DealSink {
public:
    virtual ~DealSink() = default;
    /// Returns false when the worker has been stopped (or its search is no
    /// longer the current one): the deal was not shown and the scraper should
    /// end at once.
    virtual bool handOver(DealHandOver&& handOver) = 0;
};

/// What a site worker runs with.
struct ScrapeContext {
    SiteId site;
    std::stop_token stop;                     // checked between requests and handed to every request
    const controls::ControlState& controls;   // search criteria, read when the site's rules say
    controls::ControlState& writableControls; // for the few writes a site makes (an empty lower price bound)
    const settings::Settings& settings;       // site hosts
    DealSink& sink;
    /// Set by the scraper when a result page could not be read
    /// (resultPageFailure); the site's status then says why it failed.
    std::string failure;
};

/// The scraper of one deal site: fetches its result pages, cuts and filters the
/// entries and hands every kept deal to the sink, in page order. Returns when
/// its pages are done or the stop token is set; finishing the worker (status
/// text, completion check) is the controller's part.
class SiteScraper {
public:
    virtual ~SiteScraper() = default;
    virtual SiteId site() const = 0;
    virtual void run(ScrapeContext& context) = 0;
};

/// The scraper of a site.
std::unique_ptr<SiteScraper> makeScraper(SiteId site);

} // namespace tessaro::search
