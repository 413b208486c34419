#pragma once

#include "settings/Settings.h"
#include "search/SiteScraper.h"
#include "server/ServiceClock.h"
#include "server/ServiceLog.h"
#include "server/http/FeedCache.h"
#include "server/http/ServiceMetrics.h"
#include "server/http/ServiceServer.h"
#include "server/scrape/ScrapeConfig.h"
#include "server/scrape/SitePacer.h"
#include "server/store/ServiceStore.h"

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace tessaro::server {

/// Fills the store with the deals the six deal sites list for the words of
/// every stored rule and the configured feed keywords, politely.
///
/// One thread claims a due keyword through the store's lease (so that no
/// keyword is scraped by two schedulers at once, also in other processes on
/// the same database), runs the six sites' scrapers for it side by side,
/// keeps the new deals, and hands the keyword back due again after the
/// keyword interval. Requests to one site are spaced by the site spacing; a
/// site that fails, or refuses with 403 or 429, is left alone for a back-off
/// that doubles with each failure in a row up to an hour. Each site's health
/// is kept in the store. Requests stay in the site's own domain: pictures on
/// image hosts are not fetched, since the feed carries links only.
class ScrapeScheduler {
public:
    using ScraperFactory = std::function<std::unique_ptr<search::SiteScraper>(search::SiteId)>;

    struct Options {
        ScrapeConfig config;
        /// The deal sites' hosts.
        settings::Settings settings;
        /// Who holds the leases; empty: this host, process and scheduler.
        std::string owner;
        /// How long the first feed after a new rule word waits for its scrape.
        std::chrono::milliseconds firstScrapeWait = std::chrono::seconds(60);
        /// The most words the store keeps for scraping (MaxQueuedWords): an
        /// upload that would add words past it is refused. 0: no bound.
        std::int64_t maxQueuedWords = 1000;
        /// How long a claimed keyword is held unless renewed: a scrape renews
        /// it every fifth of this while it runs, so a live scheduler keeps
        /// it and a dead one's keyword is taken over soon.
        std::chrono::milliseconds lease = std::chrono::minutes(5);
        ScraperFactory scrapers = &search::makeScraper;
    };

    /// `store`, `log` and `clock` must outlive the scheduler; every time it
    /// keeps and every wait of its threads is the clock's.
    ScrapeScheduler(ServiceStore& store, ServiceLog& log, ServiceClock& clock, Options options);
    /// Stops and joins.
    ~ScrapeScheduler();
    ScrapeScheduler(const ScrapeScheduler&) = delete;
    ScrapeScheduler& operator=(const ScrapeScheduler&) = delete;

    /// The hooks a ServiceServer runs: rule words uploaded are queued for
    /// scraping, and the first feed of the client that uploaded them waits
    /// for that scrape.
    ServiceHooks hooks();

    /// Who the words of a machine id's rules are scraped for: the claims
    /// take turns between these owners, so that one owner's many words do
    /// not hold back another's. The access key that holds the machine id
    /// (`keyName`), so that keys share the scraping fairly however many
    /// machine ids each holds; the machine id itself where no key holds it.
    static std::string ownerOfRules(std::string_view machineId, std::string_view keyName);

    /// Starts scraping: the feed keywords and the words of every stored rule
    /// are made known, and the sites' health is read back. Scrapes are
    /// counted in `metrics`, and `feed` is told of new deals; both must
    /// outlive the scheduler. Starts once; false when the store failed.
    bool start(ServiceMetrics& metrics, FeedCache& feed);
    /// Stops at a page boundary: requests in flight finish, no new one is
    /// made, the deals found so far are kept and the keyword being scraped
    /// is handed back due. Returns when the scraping thread has ended.
    void stop();

    /// Makes the words of `rules` the words scraped for `machineId`, whose
    /// rules are held by the access key `keyName` (empty: none), beside the
    /// words of that key's other machine ids: they are the owner's
    /// (ownerOfRules) words, read and written in proportion to that key's
    /// rules alone, however many others are stored. A new word is due
    /// at once, a word of the owner's former rules that no one else names
    /// is dropped. Until each new word has been scraped once, or the
    /// first-scrape wait has passed, waitForNewWords(`client`) holds, and
    /// only for that client. Empty text when queued; the reason of a
    /// refusal (the queue's bound, or the store failing), when nothing
    /// changed.
    std::string queueRules(const std::string& machineId, const std::string& keyName,
                           const std::vector<StoredRule>& rules, const std::string& client);
    /// Waits (at most the first-scrape wait after the words were queued)
    /// until every word `client`'s uploads queued has been scraped once.
    /// Returns at once for a client that queued none.
    void waitForNewWords(const std::string& client);

    /// The lease owner name of this scheduler.
    const std::string& owner() const { return owner_; }

private:
    struct SiteRun;

    void run(std::stop_token stop);
    void scrapeKeyword(const std::string& keyword, std::stop_token stop);
    // What one site gave for a keyword: its deals, and the outcome its scrape
    // is counted as (empty when it is not counted: stopped half way).
    struct SiteScrape {
        std::vector<monitor::FeedDeal> deals;
        std::string outcome;
    };
    SiteScrape scrapeSite(search::SiteId site, const std::string& keyword, std::stop_token stop);
    // Stores the deals one site found; the number that were new, or nothing
    // when the store refused them.
    std::optional<int> keepDeals(const std::string& keyword, std::vector<monitor::FeedDeal> deals);
    // The feed keywords and the words of every stored rule, in the store.
    bool reconcileWords();
    StoreTime now() const { return clock_.now(); }

    ServiceStore& store_;
    ServiceLog& log_;
    ServiceClock& clock_;
    Options options_;
    std::string owner_;
    SitePacer pacer_;
    ServiceMetrics* metrics_ = nullptr;
    FeedCache* feed_ = nullptr;

    std::mutex healthLock_; // guards health_
    std::array<SiteHealth, search::SiteCount> health_;

    // Guards the members below; wake_ tells the scraping thread of new work
    // and the feed waiters of a finished keyword or dropped words.
    std::mutex mutex_;
    std::condition_variable_any wake_;
    bool workAdded_ = false;
    bool running_ = false; // from start() until stop(): only then do feeds wait for new words
    // client -> word -> end of its wait: the words a client's feeds wait for.
    std::map<std::string, std::map<std::string, ServiceClock::Instant>> newWords_;
    std::uint64_t wordsChanged_ = 0; // counts finished keywords, dropped words and stops, for the feed waiters

    std::mutex stopLock_; // one start or stop at a time
    std::jthread thread_;
};

} // namespace tessaro::server
