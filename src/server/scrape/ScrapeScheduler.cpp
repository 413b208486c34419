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
    hooks.beforeFeed = [this] { waitForNewWords(); };
    hooks.rulesReplaced = [this](const std::string&, const std::vector<StoredRule>& rules) { learnRules(rules); };
    return hooks;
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

    std::vector<std::string> keywords = options_.config.feedKeywords;
    auto rules = store_.allRules();
    if (!rules) {
        log_.error("cannot read the stored rules: " + rules.error());
        return false;
    }
    for (std::string& word : ruleKeywords(rules.value())) {
        if (std::find(keywords.begin(), keywords.end(), word) == keywords.end())
            keywords.push_back(std::move(word));
    }
    if (auto added = store_.addKeywords(keywords, now()); !added) {
        log_.error("cannot keep the words to scrape: " + added.error());
        return false;
    }
    // Feed keywords taken out of the settings since the last start, and
    // words of rules removed meanwhile, are scraped no more.
    dropUnusedWords();
    log_.info("scraping as " + owner_ + ", " + std::to_string(keywords.size()) + " words known");
    {
        std::lock_guard lock(mutex_);
        running_ = true;
    }
    thread_ = std::jthread([this](std::stop_token stop) { run(std::move(stop)); });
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

void ScrapeScheduler::learnRules(const std::vector<StoredRule>& rules)
{
    // The upload may have replaced or cleared rules whose words no other
    // rule uses.
    dropUnusedWords();
    const std::vector<std::string> words = ruleKeywords(rules);
    if (words.empty())
        return;
    std::set<std::string> scraped;
    if (auto known = store_.keywords()) {
        for (const KeywordState& state : known.value()) {
            if (state.lastScraped != 0)
                scraped.insert(state.keyword);
        }
    }
    if (auto added = store_.addKeywords(words, now()); !added) {
        log_.error("cannot keep the rule words: " + added.error());
        return;
    }
    {
        std::lock_guard lock(mutex_);
        workAdded_ = true;
        if (running_) {
            const auto until = clock_.monotonic() + options_.firstScrapeWait;
            for (const std::string& word : words) {
                if (!scraped.contains(word))
                    newWords_.emplace(word, until);
            }
        }
    }
    wake_.notify_all();
}

void ScrapeScheduler::dropUnusedWords()
{
    // The known words are read before the rules: a word that an upload adds
    // meanwhile is stored after its rule, so it is either not among the
    // known words yet or its rule is among the rules read.
    auto known = store_.keywords();
    if (!known) {
        log_.error("cannot read the words to scrape: " + known.error());
        return;
    }
    auto rules = store_.allRules();
    if (!rules) {
        log_.error("cannot read the stored rules: " + rules.error());
        return;
    }
    // The feed keywords are this process's own settings: every process on
    // one database is meant to be given the same ones.
    std::set<std::string> used(options_.config.feedKeywords.begin(), options_.config.feedKeywords.end());
    for (std::string& word : ruleKeywords(rules.value()))
        used.insert(std::move(word));
    std::vector<std::string> unused;
    for (const KeywordState& state : known.value()) {
        if (!used.contains(state.keyword))
            unused.push_back(state.keyword);
    }
    if (unused.empty())
        return;
    if (auto removed = store_.removeKeywords(unused); !removed) {
        log_.error("cannot drop the words no rule uses: " + removed.error());
        return;
    }
    {
        std::lock_guard lock(mutex_);
        for (const std::string& word : unused)
            newWords_.erase(word);
        ++wordsChanged_;
    }
    wake_.notify_all();
    log_.info(std::to_string(unused.size()) + " words no rule uses are scraped no more");
}

void ScrapeScheduler::waitForNewWords()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        const auto current = clock_.monotonic();
        std::erase_if(newWords_, [&](const auto& word) { return word.second <= current; });
        if (newWords_.empty())
            return;
        // Taken before the store is read: a keyword finished after the read
        // ends the wait below at once.
        const std::uint64_t seen = wordsChanged_;
        // Another process on the same database may have scraped them.
        lock.unlock();
        auto known = store_.keywords();
        lock.lock();
        if (known) {
            for (const KeywordState& state : known.value()) {
                if (state.lastScraped != 0)
                    newWords_.erase(state.keyword);
            }
        }
        if (newWords_.empty())
            return;
        auto until = current + WordPoll;
        for (const auto& word : newWords_)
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
    std::size_t found = 0;
    int fresh = 0;
    {
        std::mutex doneLock; // guards running, found and fresh
        std::condition_variable_any done;
        std::size_t running = search::siteTable.size();
        std::vector<std::jthread> sites;
        for (const search::SiteInfo& site : search::siteTable) {
            sites.emplace_back([&, id = site.id] {
                // Each site's deals are kept as soon as it is done: a feed
                // that stops waiting for one slow site holds the others'.
                std::vector<monitor::FeedDeal> deals = scrapeSite(id, keyword, stop);
                const std::size_t count = deals.size();
                const int added = keepDeals(keyword, std::move(deals));
                std::lock_guard lock(doneLock);
                found += count;
                fresh += added;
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

int ScrapeScheduler::keepDeals(const std::string& keyword, std::vector<monitor::FeedDeal> deals)
{
    if (deals.empty())
        return 0;
    // A site lists its newest deal first; the store counts a later deal of a
    // batch as the newer one.
    std::reverse(deals.begin(), deals.end());
    auto added = store_.addDeals(deals, now());
    if (!added) {
        log_.error("cannot keep the deals for \"" + keyword + "\": " + added.error());
        return 0;
    }
    if (added.value() > 0)
        feed_->markChanged();
    return added.value();
}

std::vector<monitor::FeedDeal> ScrapeScheduler::scrapeSite(search::SiteId site, const std::string& keyword,
                                                           std::stop_token stop)
{
    const std::size_t index = static_cast<std::size_t>(site);
    const std::string name(search::siteInfo(site).enumName);
    {
        std::lock_guard lock(healthLock_);
        if (isBackedOff(health_[index], now())) {
            metrics_->countScrape(name, "backed_off");
            return {};
        }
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
        return std::move(sink.deals);

    SiteHealth health;
    {
        std::lock_guard lock(healthLock_);
        if (context.failure.empty())
            recordSuccess(health_[index], now());
        else
            recordFailure(health_[index], context.failure, now());
        health = health_[index];
    }
    if (context.failure.empty()) {
        metrics_->countScrape(name, "ok");
    } else {
        metrics_->countScrape(name, isBlockedReply(context.failure) ? "blocked" : "failed");
        log_.warning("site " + name + " failed for \"" + keyword + "\" (" + context.failure + "), backed off for "
                     + std::to_string(backoffAfter(health.failureStreak).count() / 1000) + " s");
    }
    if (auto saved = store_.saveSiteHealth(health); !saved)
        log_.error("cannot keep the health of " + name + ": " + saved.error());
    return std::move(sink.deals);
}

} // namespace tessaro::server
