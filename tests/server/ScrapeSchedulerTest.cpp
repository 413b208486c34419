// The scrape scheduler against the six deal sites served on loopback: the
// deals of a rule word reach the feed, the first feed after a new word waits
// for its scrape, requests to a site are spaced, a failing or refusing site
// is backed off with its health kept, a keyword is scraped by one scheduler
// at a time, and a stop ends at a page boundary. The schedulers run on a
// clock that stands still until a test moves it, and with no site spacing
// unless the spacing is what a test is about: a test moves the clock past an
// interval and reads what the schedulers did, never sleeps through it.
#include "ForwardingStore.h"
#include "RunningService.h"

#include "settings/Settings.h"
#include "monitor/DealFeed.h"
#include "server/scrape/ScrapeConfig.h"
#include "server/scrape/ScrapeScheduler.h"
#include "server/scrape/SiteDomain.h"
#include "server/scrape/SiteHealthRules.h"
#include "server/store/AccessKeyHash.h"
#include "server/store/SqliteStore.h"
#include "util/http/HttpClient.h"
#include "util/text/Charset.h"
#include "util/text/UrlCoding.h"

#include "support/DealSiteServer.h"
#include "support/Gate.h"
#include "support/ManualClock.h"
#include "support/SixDealSites.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <set>
#include <sstream>
#include <thread>
#include <tuple>

namespace tessaro::server::test::scrape_scheduler_test {
namespace {

using namespace std::chrono_literals;
using tessaro::test::RecordedRequest;

std::string settingsWith(const std::string& siteSettings, const std::string& feedKeywords,
                         const std::string& spacing = "0")
{
    return siteSettings + "SiteSpacing=" + spacing + "\nKeywordInterval=60\nFeedKeywords=" + feedKeywords + "\n";
}

ScrapeScheduler::Options optionsFrom(const std::string& ini)
{
    ScrapeScheduler::Options options;
    options.config = ScrapeConfig::parse(ini);
    options.settings = settings::Settings::parse(ini);
    return options;
}

// The requests a server received whose target starts with one of `prefixes`.
std::vector<RecordedRequest> requestsTo(const tessaro::test::LoopbackServer& server,
                                        std::initializer_list<std::string_view> prefixes)
{
    std::vector<RecordedRequest> found;
    for (const RecordedRequest& request : server.requests()) {
        if (std::any_of(prefixes.begin(), prefixes.end(),
                        [&](std::string_view prefix) { return request.target.starts_with(prefix); }))
            found.push_back(request);
    }
    return found;
}

// Waits until every keyword the store knows has been scraped, at `since` or
// later (by the scheduler's clock).
bool waitUntilScraped(ServiceStore& store, std::size_t keywords, StoreTime since = 1, std::chrono::seconds limit = 30s)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        auto states = store.keywords();
        if (states && states->size() >= keywords
            && std::all_of(states->begin(), states->end(),
                           [since](const KeywordState& s) { return s.lastScraped >= since; }))
            return true;
        std::this_thread::sleep_for(20ms);
    }
    return false;
}

class ScrapeSchedulerTest : public testing::Test {
protected:
    tessaro::test::DealSiteServer sites{util::setExtraCaFile};
    tessaro::test::SixDealSites six{sites, [](const std::string& name) { return "PIC-" + name; },
                                    [this](const std::string&) {
                                        if (holdDealPages)
                                            dealPageGate.hold();
                                    }};
    std::atomic<bool> holdDealPages{false};
    tessaro::test::Gate dealPageGate;
    tessaro::test::ManualClock clock;
    std::ostringstream logText;
    ServiceLog log{logText};
};

// The upload hook of a scheduler made after the service: uploads queue their
// words with whichever scheduler `current` points at.
decltype(ServiceHooks::rulesUploaded) queueingInto(ScrapeScheduler*& current)
{
    return [&current](const std::string& machineId, const std::string& keyName, const std::vector<StoredRule>& rules,
                      const std::string& client) { return current->queueRules(machineId, keyName, rules, client); };
}

TEST_F(ScrapeSchedulerTest, TheFirstFeedAfterANewRuleWordHoldsTheDealsTheSitesListForIt)
{
    ScrapeScheduler* current = nullptr;
    ServiceHooks hooks;
    hooks.beforeFeed = [&current](const std::string& client) { current->waitForNewWords(client); };
    hooks.rulesUploaded = queueingInto(current);
    RunningService service({}, hooks, &clock);
    ASSERT_TRUE(service.running());
    ScrapeScheduler scheduler(service.store(), log, clock, optionsFrom(settingsWith(six.settingsText(), "")));
    current = &scheduler;
    ASSERT_TRUE(scheduler.start(service.server().metrics(), service.server().feed()));

    util::DataOptions upload{.methodCode = util::Post};
    upload.extraHeaders = service.authorization();
    upload.bodyText = "id=m1&jknr=" + util::urlEncode("纸尿裤<><><><><><>息知|k\r\n", true, true);
    ASSERT_EQ(util::fetchData(service.root() + "/tjxx", upload).statusCode, 200);

    // No waiting here: the feed request itself waits for the word's scrape.
    const auto feed =
        monitor::DealFeed::fromReply(util::utf8ToText(util::fetchData(service.root() + "/corvella/hqxsj.php").body));
    ASSERT_TRUE(feed);
    std::set<std::string> siteNames;
    for (std::size_t i = 0; i < feed->size(); ++i) {
        const monitor::FeedDeal deal = feed->deal(i);
        siteNames.insert(deal.siteText);
        // The shop as the feed names it, without the site's suffix.
        EXPECT_EQ(deal.shopText.find(deal.siteText), std::string::npos) << deal.shopText;
    }
    EXPECT_EQ(siteNames, (std::set<std::string>{"什么值得买", "白菜哦", "没得比", "慢慢买", "值值值", "聚超值"}));
    auto keywords = service.store().keywords();
    ASSERT_TRUE(keywords);
    ASSERT_EQ(keywords->size(), 1u);
    EXPECT_EQ(keywords->front().keyword, "纸尿裤");
    EXPECT_NE(keywords->front().lastScraped, 0);

    const auto health = service.store().siteHealth();
    ASSERT_TRUE(health);
    EXPECT_EQ(health->size(), 6u);
    for (const SiteHealth& site : *health) {
        EXPECT_NE(site.lastSuccess, 0) << site.site;
        EXPECT_EQ(site.backedOffUntil, 0) << site.site;
    }
    const std::string metrics = util::utf8ToText(util::fetchData(service.root() + "/metrics").body);
    EXPECT_NE(metrics.find("tessaro_scrapes_total{site=\"Baicaio\",outcome=\"ok\"} 1"), std::string::npos) << metrics;
    scheduler.stop();
}

TEST_F(ScrapeSchedulerTest, AFeedThatStopsWaitingForASlowSiteHoldsTheOtherSitesDeals)
{
    ScrapeScheduler* current = nullptr;
    ServiceHooks hooks;
    hooks.beforeFeed = [&current](const std::string& client) { current->waitForNewWords(client); };
    hooks.rulesUploaded = queueingInto(current);
    RunningService service({}, hooks, &clock);
    ASSERT_TRUE(service.running());
    ScrapeScheduler::Options options = optionsFrom(settingsWith(six.settingsText(), ""));
    options.firstScrapeWait = 1500ms;
    ScrapeScheduler scheduler(service.store(), log, clock, std::move(options));
    current = &scheduler;
    holdDealPages = true;
    ASSERT_TRUE(scheduler.start(service.server().metrics(), service.server().feed()));

    util::DataOptions upload{.methodCode = util::Post};
    upload.extraHeaders = service.authorization();
    upload.bodyText = "id=m1&jknr=" + util::urlEncode("纸尿裤<><><><><><>息知|k\r\n", true, true);
    ASSERT_EQ(util::fetchData(service.root() + "/tjxx", upload).statusCode, 200);
    std::string feedBody;
    std::jthread feedRequest([&] {
        feedBody = util::utf8ToText(util::fetchData(service.root() + "/corvella/hqxsj.php").body);
    });
    // 什么值得买 is held at a deal page; the five other sites are done.
    ASSERT_TRUE(dealPageGate.waitUntilHeld());
    const auto storedSites = [&] {
        std::set<std::string> sites;
        if (auto stored = service.store().newestDeals(300))
            for (const StoredDeal& kept : *stored)
                sites.insert(kept.deal.siteText);
        return sites.size();
    };
    for (int i = 0; i < 1500 && storedSites() < 5; ++i)
        std::this_thread::sleep_for(20ms);
    ASSERT_EQ(storedSites(), 5u);
    // The feed waits for the slow site until the clock passes the wait.
    clock.moveOn(1500ms);
    feedRequest.join();
    const auto feed = monitor::DealFeed::fromReply(feedBody);
    ASSERT_TRUE(feed);
    std::set<std::string> siteNames;
    for (std::size_t i = 0; i < feed->size(); ++i)
        siteNames.insert(feed->deal(i).siteText);
    EXPECT_EQ(siteNames, (std::set<std::string>{"白菜哦", "没得比", "慢慢买", "值值值", "聚超值"}));

    holdDealPages = false;
    dealPageGate.open();
    scheduler.stop();
}

TEST_F(ScrapeSchedulerTest, WordsOfRemovedRulesAreScrapedNoMore)
{
    ScrapeScheduler* current = nullptr;
    ServiceHooks hooks;
    hooks.rulesUploaded = queueingInto(current);
    RunningService service({}, hooks, &clock);
    ASSERT_TRUE(service.running());
    ScrapeScheduler scheduler(service.store(), log, clock, optionsFrom(settingsWith(six.settingsText(), "奶粉")));
    current = &scheduler;
    ASSERT_TRUE(scheduler.start(service.server().metrics(), service.server().feed()));

    const auto upload = [&](const std::string& machine, const std::string& lines) {
        util::DataOptions options{.methodCode = util::Post};
        options.extraHeaders = service.authorization();
        options.bodyText = "id=" + machine + "&jknr=" + util::urlEncode(lines, true, true);
        return util::fetchData(service.root() + "/tjxx", options).statusCode;
    };
    const auto words = [&] {
        std::set<std::string> known;
        if (auto states = service.store().keywords())
            for (const KeywordState& state : *states)
                known.insert(state.keyword);
        return known;
    };
    const std::string rule = "<><><><><><>息知|k\r\n";
    ASSERT_EQ(upload("m1", "纸尿裤" + rule + "洗衣液" + rule), 200);
    ASSERT_EQ(upload("m2", "洗衣液" + rule), 200);
    ASSERT_TRUE(waitUntilScraped(service.store(), 3));

    // m2 still uses 洗衣液; nobody uses 纸尿裤 any more.
    ASSERT_EQ(upload("m1", "洗衣液" + rule), 200);
    EXPECT_EQ(words(), (std::set<std::string>{"奶粉", "洗衣液"}));
    // Empty uploads clear both machines' rules; the feed keyword stays.
    ASSERT_EQ(upload("m1", ""), 200);
    ASSERT_EQ(upload("m2", ""), 200);
    EXPECT_EQ(words(), (std::set<std::string>{"奶粉"}));
    scheduler.stop();
}

TEST_F(ScrapeSchedulerTest, ALongScrapeKeepsItsKeywordPastTheLeasesFirstEnd)
{
    RunningService service({}, {}, &clock);
    ASSERT_TRUE(service.running());
    ScrapeScheduler::Options options = optionsFrom(settingsWith(six.settingsText(), "纸尿裤"));
    options.lease = 300ms;
    ScrapeScheduler scheduler(service.store(), log, clock, std::move(options));
    holdDealPages = true;
    ASSERT_TRUE(scheduler.start(service.server().metrics(), service.server().feed()));
    ASSERT_TRUE(dealPageGate.waitUntilHeld());
    // The scraping thread waits to renew the lease.
    ASSERT_TRUE(clock.awaitWaiters(1));

    // Four leases long, a fifth of a lease at a time: the scrape renewed its
    // lease every time before the clock moved on.
    for (int renewal = 0; renewal < 20; ++renewal)
        ASSERT_TRUE(clock.advance(60ms));
    const StoreTime now = clock.now();
    EXPECT_EQ(*service.store().claimKeyword("another", now, 300), std::nullopt);
    auto keywords = service.store().keywords();
    ASSERT_TRUE(keywords);
    ASSERT_EQ(keywords->size(), 1u);
    EXPECT_EQ(keywords->front().leaseOwner, scheduler.owner());
    EXPECT_GT(keywords->front().leaseUntil, now);

    holdDealPages = false;
    dealPageGate.open();
    ASSERT_TRUE(waitUntilScraped(service.store(), 1));
    scheduler.stop();
    EXPECT_EQ(logText.str().find("no longer held"), std::string::npos) << logText.str();
}

TEST_F(ScrapeSchedulerTest, RequestsToOneSiteAreSpacedAcrossPagesAndKeywords)
{
    // The spacing as the sites see it, on the system's clock.
    RunningService service;
    ASSERT_TRUE(service.running());
    ScrapeScheduler scheduler(service.store(), log, service.clock(),
                              optionsFrom(settingsWith(six.settingsText(), "纸尿裤|奶粉", "0.5")));
    // The first request of a process reads the certificate store and opens
    // the connection, which with sanitizers or many tests at once takes most
    // of the spacing; one made here first leaves the scrape's requests only
    // the lag of a kept connection.
    ASSERT_EQ(util::fetchPage(sites.tls().url("/warm-up")).statusText, "404 Not Found");
    ASSERT_TRUE(scheduler.start(service.server().metrics(), service.server().feed()));
    ASSERT_TRUE(waitUntilScraped(service.store(), 2));
    scheduler.stop();

    // 什么值得买: result pages and deal pages, both keywords; 白菜哦: one page per
    // keyword. The server's receipt times lag the client's send times by up to
    // a connection set-up, which on a busy machine takes a good part of the
    // spacing, so the check leaves half of it for that.
    for (const auto& requests :
         {requestsTo(sites.tls(), {"/?c=home", "/p/"}), requestsTo(sites.tls(), {"/search-index"})}) {
        ASSERT_GE(requests.size(), 2u);
        for (std::size_t i = 1; i < requests.size(); ++i)
            EXPECT_GE(requests[i].received - requests[i - 1].received, 250ms) << requests[i].target;
    }
    EXPECT_EQ(requestsTo(sites.tls(), {"/search-index"}).size(), 2u);
}

TEST_F(ScrapeSchedulerTest, AFailingOrRefusingSiteIsBackedOffAndItsHealthKept)
{
    tessaro::test::DealSiteServer failing{util::setExtraCaFile};
    failing.tls().reply("/search-index", 429, "slow down");
    failing.tls().reply("/Search", 403, "no");
    const std::string ini = settingsWith(failing.settingsText(), "纸尿裤|奶粉");
    const auto dir = tessaro::test::makeTempDir("tessaro-scrape");
    auto opened = SqliteStore::open(dir / "service.db");
    ASSERT_TRUE(opened) << opened.error();
    ServiceStore& store = *opened.value();
    ServiceMetrics metrics;
    FeedCache feed(store, clock);
    {
        ScrapeScheduler scheduler(store, log, clock, optionsFrom(ini));
        ASSERT_TRUE(scheduler.start(metrics, feed));
        ASSERT_TRUE(waitUntilScraped(store, 2));
    }
    // Each site was asked once: the second keyword found them all backed off.
    EXPECT_EQ(requestsTo(failing.tls(), {"/search-index"}).size(), 1u);
    EXPECT_EQ(requestsTo(failing.tls(), {"/Search"}).size(), 1u);

    auto health = store.siteHealth();
    ASSERT_TRUE(health);
    ASSERT_EQ(health->size(), 6u);
    for (const SiteHealth& site : *health) {
        EXPECT_EQ(site.lastSuccess, 0) << site.site;
        EXPECT_EQ(site.failureStreak, 1) << site.site;
        EXPECT_EQ(site.backedOffUntil, site.lastFailure + 60'000) << site.site;
        if (site.site == "Baicaio") {
            EXPECT_EQ(site.lastFailureReason.substr(0, 3), "429");
        } else if (site.site == "Meidebi") {
            EXPECT_EQ(site.lastFailureReason.substr(0, 3), "403");
        }
    }
    const std::string text = metrics.exposition({});
    EXPECT_NE(text.find("{site=\"Baicaio\",outcome=\"blocked\"} 1"), std::string::npos) << text;
    EXPECT_NE(text.find("{site=\"Baicaio\",outcome=\"backed_off\"} 1"), std::string::npos) << text;
    EXPECT_EQ(text.find("{site=\"Baicaio\",outcome=\"ok\"}"), std::string::npos) << text;
    EXPECT_NE(text.find("{site=\"Zhizhizhi\",outcome=\"failed\"} 1"), std::string::npos) << text;

    // The back-off survives a restart: a new keyword leaves the sites alone.
    // The feed keywords the settings no longer name are scraped no more.
    ScrapeScheduler again(store, log, clock, optionsFrom(settingsWith(failing.settingsText(), "洗衣液")));
    ASSERT_TRUE(again.start(metrics, feed));
    ASSERT_TRUE(waitUntilScraped(store, 1));
    again.stop();
    EXPECT_EQ(requestsTo(failing.tls(), {"/search-index"}).size(), 1u);
    auto keywords = store.keywords();
    ASSERT_TRUE(keywords);
    ASSERT_EQ(keywords->size(), 1u);
    EXPECT_EQ(keywords->front().keyword, "洗衣液");
}

TEST_F(ScrapeSchedulerTest, BackoffDoublesUpToAnHour)
{
    const std::vector<std::pair<int, std::chrono::minutes>> cases{{1, 1min},  {2, 2min},  {3, 4min},
                                                                  {6, 32min}, {7, 60min}, {40, 60min}};
    for (const auto& [streak, pause] : cases)
        EXPECT_EQ(backoffAfter(streak), pause) << streak;

    SiteHealth health;
    recordFailure(health, "712 服务器未响应!", 1000);
    recordFailure(health, "429 Too Many Requests", 2000);
    EXPECT_EQ(health.backedOffUntil, 2000 + 120'000);
    EXPECT_TRUE(isBackedOff(health, 2000 + 119'999));
    recordSuccess(health, 200'000);
    EXPECT_EQ(health, (SiteHealth{"", 200'000, 2000, "429 Too Many Requests", 0, 0}));
}

TEST_F(ScrapeSchedulerTest, TwoSchedulersOnOneStoreNeverScrapeAKeywordTwice)
{
    const auto dir = tessaro::test::makeTempDir("tessaro-scrape");
    auto first = SqliteStore::open(dir / "service.db");
    auto second = SqliteStore::open(dir / "service.db");
    ASSERT_TRUE(first && second);
    ServiceMetrics metrics;
    FeedCache feed(*first.value(), clock);
    const std::string ini = settingsWith(six.settingsText(), "纸尿裤|奶粉|洗衣液");
    ScrapeScheduler one(*first.value(), log, clock, optionsFrom(ini));
    ScrapeScheduler two(*second.value(), log, clock, optionsFrom(ini));
    ASSERT_NE(one.owner(), two.owner());
    ASSERT_TRUE(one.start(metrics, feed));
    ASSERT_TRUE(two.start(metrics, feed));
    ASSERT_TRUE(waitUntilScraped(*first.value(), 3));
    // Requests to 白菜哦 and to 慢慢买: one per scrape of a word.
    using Requests = std::pair<std::size_t, std::size_t>;
    const auto siteRequests = [&] {
        return Requests(requestsTo(sites.tls(), {"/search-index"}).size(),
                        requestsTo(sites.plain(), {"/Default.aspx"}).size());
    };
    EXPECT_EQ(siteRequests(), Requests(3, 3));
    const auto schedule = [&] {
        std::vector<std::tuple<std::string, StoreTime, StoreTime, std::string, StoreTime>> states;
        if (auto known = first.value()->keywords())
            for (const KeywordState& state : *known)
                states.emplace_back(state.keyword, state.nextDue, state.lastScraped, state.leaseOwner,
                                    state.leaseUntil);
        return states;
    };
    const auto scraped = schedule();
    ASSERT_EQ(scraped.size(), 3u);

    // Both idle schedulers look for due work again a second on, and find
    // none before the keyword interval: nothing is claimed or asked for.
    ASSERT_TRUE(clock.awaitWaiters(2));
    ASSERT_TRUE(clock.advance(1s));
    EXPECT_EQ(siteRequests(), Requests(3, 3));
    EXPECT_EQ(schedule(), scraped);

    // Once the keyword interval has passed, each word is scraped again, once.
    ASSERT_TRUE(clock.advance(60min));
    ASSERT_TRUE(waitUntilScraped(*first.value(), 3, clock.now()));
    one.stop();
    two.stop();
    EXPECT_EQ(siteRequests(), Requests(6, 6));
    auto stored = first.value()->counts();
    ASSERT_TRUE(stored);
    EXPECT_GT(stored->deals, 0);
}

TEST_F(ScrapeSchedulerTest, AnUploadOfManyNewWordsHoldsOnlyItsOwnClientsFeed)
{
    ScrapeScheduler* current = nullptr;
    ServiceHooks hooks;
    hooks.beforeFeed = [&current](const std::string& client) { current->waitForNewWords(client); };
    hooks.rulesUploaded = queueingInto(current);
    RunningService service({}, hooks, &clock);
    ASSERT_TRUE(service.running());
    ScrapeScheduler scheduler(service.store(), log, clock, optionsFrom(settingsWith(six.settingsText(), "")));
    current = &scheduler;
    holdDealPages = true;
    ASSERT_TRUE(scheduler.start(service.server().metrics(), service.server().feed()));

    std::string lines;
    for (int i = 0; i < 50; ++i)
        lines += "新词" + std::to_string(i) + "<><><><><><>息知|k\r\n";
    util::DataOptions upload{.methodCode = util::Post};
    upload.extraHeaders = service.authorization();
    upload.bodyText = "id=m1&jknr=" + util::urlEncode(lines, true, true);
    ASSERT_EQ(util::fetchData(service.root() + "/tjxx", upload).statusCode, 200);
    // The first word's scrape is held at a deal page: none of the 50 is done.
    ASSERT_TRUE(dealPageGate.waitUntilHeld());

    // Another client's feed is not held: it returns with the clock standing still.
    hooks.beforeFeed("192.0.2.7");
    // The uploader's own feed waits, until the first-scrape wait has passed.
    std::string feedBody;
    std::jthread uploaderFeed([&] {
        feedBody = util::utf8ToText(util::fetchData(service.root() + "/corvella/hqxsj.php").body);
    });
    // The scrape's lease renewal and the uploader's feed wait on the clock.
    ASSERT_TRUE(clock.awaitWaiters(2));
    EXPECT_TRUE(feedBody.empty());
    clock.moveOn(60s);
    uploaderFeed.join();
    EXPECT_TRUE(monitor::DealFeed::fromReply(feedBody)) << feedBody;

    holdDealPages = false;
    dealPageGate.open();
    scheduler.stop();
}

TEST_F(ScrapeSchedulerTest, AnUploadPastTheScrapeQueuesBoundIsRefusedAndChangesNothing)
{
    ScrapeScheduler* current = nullptr;
    ServiceHooks hooks;
    hooks.rulesUploaded = queueingInto(current);
    RunningService service({}, hooks, &clock);
    ASSERT_TRUE(service.running());
    ScrapeScheduler::Options options = optionsFrom(settingsWith(six.settingsText(), "奶粉"));
    options.maxQueuedWords = 3;
    ScrapeScheduler scheduler(service.store(), log, clock, std::move(options));
    current = &scheduler;
    ASSERT_TRUE(scheduler.start(service.server().metrics(), service.server().feed()));

    const auto upload = [&](const std::string& machine, const std::string& lines) {
        util::DataOptions options{.methodCode = util::Post};
        options.extraHeaders = service.authorization();
        options.bodyText = "id=" + machine + "&jknr=" + util::urlEncode(lines, true, true);
        return util::fetchData(service.root() + "/tjxx", options);
    };
    const std::string rule = "<><><><><><>息知|k\r\n";
    ASSERT_EQ(upload("m1", "纸尿裤" + rule + "洗衣液" + rule).statusCode, 200);
    const util::DataReply refused = upload("m2", "手机" + rule + "洗衣液" + rule);
    EXPECT_EQ(refused.statusCode, 409);
    EXPECT_NE(util::utf8ToText(refused.body).find("at most 3 words"), std::string::npos);
    EXPECT_TRUE(service.store().rulesOf("m2")->empty());
    EXPECT_EQ(service.store().keywords()->size(), 3u);
    // Words known already fit: m2 may share m1's.
    EXPECT_EQ(upload("m2", "洗衣液" + rule).statusCode, 200);
    EXPECT_EQ(service.store().rulesOf("m2")->size(), 1u);
    scheduler.stop();
}

// The scraping takes turns between access keys, not machine ids: a key
// holding many machine ids with many words does not hold back another key's
// words, and a key's words are those of all its machine ids.
TEST_F(ScrapeSchedulerTest, TheScrapeQueueTakesTurnsBetweenKeys)
{
    ScrapeScheduler* current = nullptr;
    ServiceHooks hooks;
    hooks.rulesUploaded = queueingInto(current);
    RunningService service({}, hooks, &clock);
    ASSERT_TRUE(service.running());
    ScrapeScheduler scheduler(service.store(), log, clock, optionsFrom(settingsWith(six.settingsText(), "")));
    current = &scheduler;
    const std::string other = *makeAccessKey();
    const std::optional<AccessKeyHash> hash = hashNewAccessKey(other);
    ASSERT_TRUE(hash);
    ASSERT_TRUE(*service.store().addAccessKey({"other", hash->salt, hash->digest, clock.now(), 0, 0}));

    const auto upload =
        [&](const std::string& key, const std::string& machine, const std::vector<std::string>& words) {
            std::string lines;
            for (const std::string& word : words)
                lines += word + "<><><><><><>息知|k\r\n";
            util::DataOptions options{.methodCode = util::Post};
            options.extraHeaders = "Authorization: Bearer " + key;
            options.bodyText = "id=" + machine + "&jknr=" + util::urlEncode(lines, true, true);
            return util::fetchData(service.root() + "/tjxx", options).statusCode;
        };
    ASSERT_EQ(upload(service.accessKey(), "m1", {"甲1", "甲2", "甲3"}), 200);
    ASSERT_EQ(upload(service.accessKey(), "m2", {"乙1", "乙2", "乙3"}), 200);
    ASSERT_EQ(upload(service.accessKey(), "m3", {"丙1", "丙2", "丙3"}), 200);
    ASSERT_EQ(upload(other, "m4", {"丁1", "丁2"}), 200);

    std::vector<std::string> order;
    for (int n = 0; n < 11; ++n) {
        const auto claimed = service.store().claimKeyword("w", clock.now() + 1, 60000);
        ASSERT_TRUE(claimed) << claimed.error();
        ASSERT_TRUE(claimed->has_value());
        order.push_back(**claimed);
    }
    // Turns between the two keys: the other key's two words come within the
    // first four claims, not once per machine id of the first key.
    for (const char* word : {"丁1", "丁2"})
        EXPECT_NE(std::find(order.begin(), order.begin() + 4, word), order.begin() + 4)
            << word << " " << ::testing::PrintToString(order);

    // Clearing one machine id of the first key keeps its other ids' words.
    ASSERT_EQ(upload(service.accessKey(), "m2", {}), 200);
    const auto states = service.store().keywords();
    ASSERT_TRUE(states) << states.error();
    std::set<std::string> known;
    for (const KeywordState& state : *states)
        known.insert(state.keyword);
    EXPECT_EQ(known, (std::set<std::string>{"甲1", "甲2", "甲3", "丙1", "丙2", "丙3", "丁1", "丁2"}));
}

// A store whose disk is full: every deal it is given is refused.
class FullStore final : public ForwardingStore {
public:
    using ForwardingStore::ForwardingStore;
    StoreResult<int> addDeals(const std::vector<monitor::FeedDeal>&, StoreTime) override
    {
        return StoreResult<int>::failure("database or disk is full");
    }
};

TEST_F(ScrapeSchedulerTest, AScrapeWhoseDealsCannotBeStoredCountsAsFailed)
{
    RunningService service({}, {}, &clock);
    ASSERT_TRUE(service.running());
    FullStore full(service.store());
    ScrapeScheduler scheduler(full, log, clock, optionsFrom(settingsWith(six.settingsText(), "纸尿裤")));
    ASSERT_TRUE(scheduler.start(service.server().metrics(), service.server().feed()));
    ASSERT_TRUE(waitUntilScraped(service.store(), 1));
    scheduler.stop();

    const std::string metrics = service.server().metrics().exposition({});
    EXPECT_NE(metrics.find("tessaro_scrapes_total{site=\"Baicaio\",outcome=\"failed\"} 1"), std::string::npos)
        << metrics;
    EXPECT_EQ(metrics.find("outcome=\"ok\""), std::string::npos) << metrics;
    EXPECT_NE(logText.str().find("site Baicaio scraped \"纸尿裤\" but its"), std::string::npos) << logText.str();
    // The sites answered: their health is good, only the store failed.
    EXPECT_NE(metrics.find("tessaro_site_consecutive_failures{site=\"Baicaio\"} 0"), std::string::npos) << metrics;
    EXPECT_EQ(metrics.find("tessaro_site_last_success_seconds{site=\"Baicaio\"} 0\n"), std::string::npos) << metrics;
    EXPECT_NE(metrics.find("tessaro_leases_held 0\n"), std::string::npos) << metrics;
}

TEST_F(ScrapeSchedulerTest, AStopEndsAtAPageBoundaryAndHandsTheKeywordBack)
{
    RunningService service({}, {}, &clock);
    ASSERT_TRUE(service.running());
    ScrapeScheduler scheduler(service.store(), log, clock, optionsFrom(settingsWith(six.settingsText(), "纸尿裤")));
    holdDealPages = true;
    ASSERT_TRUE(scheduler.start(service.server().metrics(), service.server().feed()));
    ASSERT_TRUE(dealPageGate.waitUntilHeld());
    const std::size_t before = requestsTo(sites.tls(), {"/p/"}).size();

    std::jthread stopping([&scheduler] { scheduler.stop(); });
    std::this_thread::sleep_for(100ms);
    dealPageGate.open();
    stopping.join();

    // The held deal page was answered; no page was asked for after it.
    EXPECT_EQ(requestsTo(sites.tls(), {"/p/"}).size(), before);
    auto keywords = service.store().keywords();
    ASSERT_TRUE(keywords);
    ASSERT_EQ(keywords->size(), 1u);
    EXPECT_TRUE(keywords->front().leaseOwner.empty());
    EXPECT_LE(keywords->front().nextDue, keywords->front().lastScraped);
    // The stopped run says nothing about the sites' health.
    auto health = service.store().siteHealth();
    ASSERT_TRUE(health);
    for (const SiteHealth& site : *health)
        EXPECT_EQ(site.lastFailure, 0) << site.site;
}

TEST(ScrapeConfigTest, ReadsKeywordsSpacingAndInterval)
{
    const ScrapeConfig config = ScrapeConfig::parse(
        "[Settings]\nFeedKeywords= 纸尿裤 | 奶粉，显卡  4090,,奶粉\nSiteSpacing=0.5\nKeywordInterval=2\n");
    EXPECT_EQ(config.feedKeywords, (std::vector<std::string>{"纸尿裤", "奶粉", "显卡 4090"}));
    EXPECT_EQ(config.siteSpacing, 500ms);
    EXPECT_EQ(config.keywordInterval, 2min);

    const ScrapeConfig fallback = ScrapeConfig::parse("[Settings]\nSiteSpacing=-1\nKeywordInterval=soon\n");
    EXPECT_TRUE(fallback.feedKeywords.empty());
    EXPECT_EQ(fallback.siteSpacing, 5s);
    EXPECT_EQ(fallback.keywordInterval, 5min);
}

TEST(SiteDomainTest, ASiteWorkerStaysInItsSitesDomain)
{
    const std::vector<std::tuple<std::string, std::string, bool>> cases{
        {"https://search.example.com/?s=1", "https://search.example.com", true},
        {"https://WWW.Example.com/p/1/", "https://search.example.com", true},
        {"http://example.com:8080/x", "https://search.example.com", true},
        {"https://y.exampleimg.com/a.jpg", "https://search.example.com", false},
        {"https://notexample.com/", "https://www.example.com", false},
        {"https://shop.example.com.cn/", "https://www.example.com.cn", true},
        {"https://other.com.cn/", "https://www.example.com.cn", false},
        {"https://127.0.0.1:9/pic/1", "https://127.0.0.1:443", true},
        {"https://127.0.0.2/pic/1", "https://127.0.0.1", false},
        {"https://user@evil.com/@example.com", "https://www.example.com", false},
        {"not a url", "https://www.example.com", false},
    };
    for (const auto& [url, root, expected] : cases)
        EXPECT_EQ(isSiteAddress(url, root), expected) << url << " on " << root;
}

} // namespace
} // namespace tessaro::server::test::scrape_scheduler_test
