#include "server/scrape/ScrapeScheduler.h"

#include "controls/MainWindowControls.h"
#include "controls/HeadlessControlState.h"
#include "search/SearchCriteria.h"
#include "search/ShopPlatform.h"
#include "server/scrape/ScrapedDeal.h"
#include "server/scrape/SiteDomain.h"
#include "server/scrape/SiteHealthRules.h"
#include "util/http/RequestGate.h"

#include <algorithm>
#include <atomic>
#include <set>
#include <unistd.h>

namespace tessaro::server {

namespace {

// How often an idle scheduler looks for due keywords (those of other
// processes' rules included).
constexpr std::chrono::seconds IdlePoll(1);
// How often a held feed request looks whether its words were scraped.
constexpr std::chrono::milliseconds WordPoll(200);
// The owner of the feed keywords: no machine id is empty.
constexpr std::string_view FeedOwner = "";

std::string defaultOwner()
{
    static std::atomic<int> count{0};
    char host[256] = {};
    if (gethostname(host, sizeof host - 1) != 0)
        host[0] = '\0';
    return std::string(host) + ":" + std::to_string(getpid()) + ":" + std::to_string(++count);
}

std::vector<std::string> ruleKeywords(const std::vector<StoredRule>& rules)
{
    std::vector<std::string> words;
    for (const StoredRule& rule : rules) {
        std::string keyword = scrapeKeyword(rule.cells[0]);
        if (!keyword.empty() && std::find(words.begin(), words.end(), keyword) == words.end())
            words.push_back(std::move(keyword));
    }
    return words;
}

// Takes the deals a scraper hands over as feed deals; refuses once the
// scheduler stops, which ends the scraper.
class Collector final : public search::DealSink {
public:
    Collector(search::SiteId site, std::stop_token stop) : site_(site), stop_(std::move(stop)) {}

    bool handOver(search::DealHandOver&& handOver) override
    {
        if (stop_.stop_requested())
            return false;
        if (handOver.completeUnderLock)
            handOver.completeUnderLock(handOver.deal);
        deals.push_back(feedDealOf(site_, handOver.deal));
        return true;
    }

    std::vector<monitor::FeedDeal> deals;

private:
    search::SiteId site_;
    std::stop_token stop_;
};

} // namespace

ScrapeScheduler::ScrapeScheduler(ServiceStore& store, ServiceLog& log, ServiceClock& clock, Options options)
    : store_(store)
    , log_(log)
    , clock_(clock)
    , options_(std::move(options))
    , owner_(options_.owner.empty() ? defaultOwner() : options_.owner)
    , pacer_(clock, options_.config.siteSpacing)
{
    for (const search::SiteInfo& site : search::siteTable)
        health_[static_cast<std::size_t>(site.id)].site = std::string(site.enumName);
}

ScrapeScheduler::~ScrapeScheduler()
{
    stop();
}

ServiceHooks ScrapeScheduler::hooks()
{
    ServiceHooks hooks;
    hooks.beforeFeed = [this](const std::string& client) { waitForNewWords(client); };
    hooks.rulesUploaded = [this](const std::string& machineId, const std::string& keyName,
                                 const std::vector<StoredRule>& rules, const std::string& client) {
        return queueRules(machineId, keyName, rules, client);
    };
    return hooks;
}

std::string ScrapeScheduler::ownerOfRules(std::string_view machineId, std::string_view keyName)
{
    // A key's owner name starts with a byte no machine id holds, so a key
    // and a machine id never share turns.
    if (!keyName.empty())
        return "\x01" + std::string(keyName);
    return std::string(machineId);
}

bool ScrapeScheduler::start(ServiceMetrics& metrics, FeedCache& feed)
{
    std::lock_guard starting(stopLock_);
    if (thread_.joinable())
        return true;
    metrics_ = &metrics;
    feed_ = &feed;

    if (auto saved = store_.siteHealth()) {
        std::lock_guard lock(healthLock_);
        for (const SiteHealth& health : saved.value()) {
            if (const auto site = search::siteByEnumName(health.site))
                health_[static_cast<std::size_t>(*site)] = health;
        }
    } else {
        log_.error("cannot read the sites' health: " + saved.error());
        return false;
    }
    {
        std::lock_guard lock(healthLock_);
        for (const SiteHealth& health : health_)
            metrics_->setSiteHealth(health.site, health.lastSuccess, health.failureStreak);
    }
    if (!reconcileWords())
        return false;
    {
        std::lock_guard lock(mutex_);
        running_ = true;
    }
    thread_ = std::jthread([this](std::stop_token stop) { run(std::move(stop)); });
    return true;
}

bool ScrapeScheduler::reconcileWords()
{
    // The feed keywords are the service's own words; those taken out of the
    // settings since the last start are dropped with them. Every process on
    // one database is meant to be given the same ones.
    if (auto feedWords = store_.setOwnerWords(FeedOwner, options_.config.feedKeywords, now(), 0); !feedWords) {
        log_.error("cannot keep the words to scrape: " + feedWords.error());
        return false;
    }
    // The words of every stored rule, by owner; a word no rule names any
    // more (of rules removed while no scheduler ran) is dropped.
    auto rules = store_.allRules();
    if (!rules) {
        log_.error("cannot read the stored rules: " + rules.error());
        return false;
    }
    const auto keyOfMachine = store_.machineOwners();
    if (!keyOfMachine) {
        log_.error("cannot read who holds the stored rules: " + keyOfMachine.error());
        return false;
    }
    std::map<std::string, std::vector<StoredRule>> byOwner;
    for (StoredRule& rule : std::move(rules).value()) {
        const auto key = keyOfMachine->find(rule.machineId);
        const std::string_view keyName =
            key == keyOfMachine->end() ? std::string_view() : std::string_view(key->second);
        byOwner[ownerOfRules(rule.machineId, keyName)].push_back(std::move(rule));
    }
    std::vector<std::pair<std::string, std::vector<std::string>>> owners;
    owners.reserve(byOwner.size());
    for (const auto& [owner, owned] : byOwner)
        owners.emplace_back(owner, ruleKeywords(owned));
    const auto dropped = store_.reconcileWords(owners, now());
    if (!dropped) {
        log_.error("cannot keep the words to scrape: " + dropped.error());
        return false;
    }
    if (dropped.value() > 0)
        log_.info(std::to_string(dropped.value()) + " words no rule uses are scraped no more");
    const auto known = store_.keywords();
    log_.info("scraping as " + owner_ + ", "
              + (known ? std::to_string(known->size()) + " words known" : "the words could not be counted"));
    return true;
}

void ScrapeScheduler::stop()
{
    // A signal watcher and the main thread may both stop the scheduler.
    std::lock_guard stopping(stopLock_);
    if (thread_.joinable()) {
        thread_.request_stop();
        thread_.join();
        thread_ = std::jthread();
    }
    {
        std::lock_guard lock(mutex_);
        running_ = false;
        newWords_.clear();
        ++wordsChanged_;
    }
    wake_.notify_all();
}

std::string ScrapeScheduler::queueRules(const std::string& machineId, const std::string& keyName,
                                        const std::vector<StoredRule>& rules, const std::string& client)
{
    // Only this owner's words are read and written: an upload costs what
    // its key's rules cost, however many others are stored.
    std::vector<StoredRule> owned = rules;
    if (!keyName.empty()) {
        auto others = store_.rulesOfKey(keyName);
        if (!others) {
            log_.error("cannot read the rules of key " + keyName + ": " + others.error());
            return "the store does not answer";
        }
        for (StoredRule& rule : std::move(others).value()) {
            if (rule.machineId != machineId)
                owned.push_back(std::move(rule));
        }
    }
    const std::vector<std::string> words = ruleKeywords(owned);
    const auto queued = store_.setOwnerWords(ownerOfRules(machineId, keyName), words, now(), options_.maxQueuedWords);
    if (!queued) {
        log_.error("cannot keep the rule words: " + queued.error());
        return "the store does not answer";
    }
    if (queued->refused) {
        log_.warning("rule upload of machine " + machineId + " refused: the scrape queue holds "
                     + std::to_string(queued->known)
                     + " words with it, more than MaxQueuedWords=" + std::to_string(options_.maxQueuedWords));
        return "the service scrapes at most " + std::to_string(options_.maxQueuedWords)
             + " words and this upload's new words do not fit";
    }
    if (queued->dropped > 0)
        log_.info(std::to_string(queued->dropped) + " words no rule uses are scraped no more");
    {
        std::lock_guard lock(mutex_);
        workAdded_ = true;
        const auto current = clock_.monotonic();
        // Waits that ended are forgotten here, so the map stays as small as
        // the uploads of one first-scrape wait.
        for (auto entry = newWords_.begin(); entry != newWords_.end();) {
            std::erase_if(entry->second, [&](const auto& word) { return word.second <= current; });
            entry = entry->second.empty() ? newWords_.erase(entry) : std::next(entry);
        }
        if (running_ && !queued->unscraped.empty()) {
            const auto until = current + options_.firstScrapeWait;
            std::map<std::string, ServiceClock::Instant>& waits = newWords_[client];
            for (const std::string& word : queued->unscraped)
                waits.emplace(word, until);
        }
        ++wordsChanged_;
    }
    wake_.notify_all();
    return {};
}

void ScrapeScheduler::waitForNewWords(const std::string& client)
{
    std::unique_lock lock(mutex_);
    for (;;) {
        const auto found = newWords_.find(client);
        if (found == newWords_.end())
            return;
        std::map<std::string, ServiceClock::Instant>& words = found->second;
        const auto current = clock_.monotonic();
        std::erase_if(words, [&](const auto& word) { return word.second <= current; });
        if (words.empty()) {
            newWords_.erase(found);
            return;
        }
        // Taken before the store is read: a keyword finished after the read
        // ends the wait below at once.
        const std::uint64_t seen = wordsChanged_;
        std::vector<std::string> waitingFor;
        for (const auto& word : words)
            waitingFor.push_back(word.first);
        // Another process on the same database may have scraped them, or
        // the word was dropped meanwhile (no rule names it any more).
        lock.unlock();
        std::set<std::string> done(waitingFor.begin(), waitingFor.end());
        if (auto known = store_.keywords()) {
            for (const KeywordState& state : known.value()) {
                if (state.lastScraped == 0)
                    done.erase(state.keyword);
            }
        } else {
            done.clear();
        }
        lock.lock();
        const auto again = newWords_.find(client);
        if (again == newWords_.end())
            return;
        for (const std::string& word : done)
            again->second.erase(word);
        if (again->second.empty()) {
            newWords_.erase(again);
            return;
        }
        auto until = current + WordPoll;
        for (const auto& word : again->second)
            until = std::min(until, word.second);
        clock_.waitUntil(lock, wake_, until, {}, [&] { return wordsChanged_ != seen; });
    }
}

void ScrapeScheduler::run(std::stop_token stop)
{
    while (!stop.stop_requested()) {
        auto claimed = store_.claimKeyword(owner_, now(), options_.lease.count());
        if (claimed && claimed.value()) {
            scrapeKeyword(*claimed.value(), stop);
            continue;
        }
        if (!claimed)
            log_.error("cannot claim a word to scrape: " + claimed.error());
        std::unique_lock lock(mutex_);
        clock_.waitFor(lock, wake_, IdlePoll, stop, [this] { return workAdded_; });
        workAdded_ = false;
    }
}

void ScrapeScheduler::scrapeKeyword(const std::string& keyword, std::stop_token stop)
{
    metrics_->countLeases(1);
    std::size_t found = 0;
    int fresh = 0;
    {
        std::mutex doneLock; // guards running, found and fresh
        std::condition_variable_any done;
        std::size_t running = search::siteTable.size();
        std::vector<std::jthread> sites;
        for (const search::SiteInfo& site : search::siteTable) {
            sites.emplace_back([&, id = site.id, name = std::string(site.enumName)] {
                // Each site's deals are kept as soon as it is done: a feed
                // that stops waiting for one slow site holds the others'.
                SiteScrape scraped = scrapeSite(id, keyword, stop);
                const std::size_t count = scraped.deals.size();
                const std::optional<int> added = keepDeals(keyword, std::move(scraped.deals));
                // A scrape whose deals the store refused (a full disk, a
                // read-only database) came to nothing: it counts as failed.
                if (!added && !scraped.outcome.empty()) {
                    log_.error("site " + name + " scraped \"" + keyword + "\" but its " + std::to_string(count)
                               + " deals could not be stored: counted as failed");
                    scraped.outcome = "failed";
                }
                if (!scraped.outcome.empty())
                    metrics_->countScrape(name, scraped.outcome);
                std::lock_guard lock(doneLock);
                found += count;
                fresh += added.value_or(0);
                --running;
                done.notify_one();
            });
        }
        // A scrape may outlast a lease (slow sites, a long site spacing):
        // the lease is renewed while the sites run, so that no other
        // scheduler takes the keyword meanwhile.
        const auto renewal = std::max(options_.lease / 5, std::chrono::milliseconds(1));
        std::unique_lock lock(doneLock);
        while (!clock_.waitFor(lock, done, renewal, {}, [&] { return running == 0; })) {
            lock.unlock();
            auto renewed = store_.renewKeyword(keyword, owner_, now() + options_.lease.count());
            if (!renewed)
                log_.error("cannot renew the lease of \"" + keyword + "\": " + renewed.error());
            lock.lock();
        }
    }

    // Stopped half way, the keyword is handed back due, for whoever runs next.
    const StoreTime at = now();
    const bool stopped = stop.stop_requested();
    const StoreTime nextDue = stopped ? at : at + options_.config.keywordInterval.count();
    auto finished = store_.finishKeyword(keyword, owner_, at, nextDue);
    metrics_->countLeases(-1);
    if (!finished)
        log_.error("cannot hand back \"" + keyword + "\": " + finished.error());
    else if (!finished.value())
        log_.warning("\"" + keyword
                     + "\" was no longer held when its scrape ended (its lease ran out, or no rule uses it)");
    log_.info("scraped \"" + keyword + "\": " + std::to_string(found) + " deals, " + std::to_string(fresh) + " new"
              + (stopped ? " (stopped)" : ""));
    {
        std::lock_guard lock(mutex_);
        ++wordsChanged_;
    }
    wake_.notify_all();
}

std::optional<int> ScrapeScheduler::keepDeals(const std::string& keyword, std::vector<monitor::FeedDeal> deals)
{
    if (deals.empty())
        return 0;
    // A site lists its newest deal first; the store counts a later deal of a
    // batch as the newer one.
    std::reverse(deals.begin(), deals.end());
    auto added = store_.addDeals(deals, now());
    if (!added) {
        log_.error("cannot keep the deals for \"" + keyword + "\": " + added.error());
        return std::nullopt;
    }
    if (added.value() > 0)
        feed_->markChanged();
    return added.value();
}

ScrapeScheduler::SiteScrape ScrapeScheduler::scrapeSite(search::SiteId site, const std::string& keyword,
                                                        std::stop_token stop)
{
    const std::size_t index = static_cast<std::size_t>(site);
    const std::string name(search::siteInfo(site).enumName);
    {
        std::lock_guard lock(healthLock_);
        if (isBackedOff(health_[index], now()))
            return {{}, "backed_off"};
    }

    controls::HeadlessControlState controls;
    controls.setText(controls::KeywordBox, keyword);
    controls.setChecked(controls::PriceSwitch, false);
    for (const search::ShopPlatformInfo& platform : search::shopPlatformTable)
        controls.setChecked(platform.checkBoxName, true);

    // Every request of this thread waits for the site's turn; one outside
    // the site's domain (pictures on image hosts) is not made, since the feed
    // carries links only.
    const std::string siteRoot = options_.settings.address(name + "Host").root();
    util::RequestGate previous =
        util::setThreadRequestGate([this, site, stop, &siteRoot](const std::string& url, std::stop_token) {
            if (stop.stop_requested() || !isSiteAddress(url, siteRoot))
                return false;
            return pacer_.waitTurn(site, stop);
        });
    Collector sink(site, stop);
    // The scraper's own token is never set: a request in flight when the
    // scheduler stops is finished, the gate refuses the next one.
    search::ScrapeContext context{site, std::stop_token(), controls, controls, options_.settings, sink, {}};
    if (std::unique_ptr<search::SiteScraper> scraper = options_.scrapers(site))
        scraper->run(context);
    util::setThreadRequestGate(std::move(previous));

    if (stop.stop_requested())
        return {std::move(sink.deals), {}};

    SiteHealth health;
    {
        std::lock_guard lock(healthLock_);
        if (context.failure.empty())
            recordSuccess(health_[index], now());
        else
            recordFailure(health_[index], context.failure, now());
        health = health_[index];
    }
    metrics_->setSiteHealth(name, health.lastSuccess, health.failureStreak);
    std::string outcome = "ok";
    if (!context.failure.empty()) {
        outcome = isBlockedReply(context.failure) ? "blocked" : "failed";
        log_.warning("site " + name + " failed for \"" + keyword + "\" (" + context.failure + "), backed off for "
                     + std::to_string(backoffAfter(health.failureStreak).count() / 1000) + " s");
    }
    if (auto saved = store_.saveSiteHealth(health); !saved)
        log_.error("cannot keep the health of " + name + ": " + saved.error());
    return {std::move(sink.deals), std::move(outcome)};
}

} // namespace tessaro::server
