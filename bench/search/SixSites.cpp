/*
 * Starts the six deal sites as loopback server pairs, one pair per site, and serves each site's
 * fixtures behind handlers that sleep the configured per-request delay before replying. Every
 * server ends with a picture route and a catch-all 404 route, added after the site's own pages.
 * The counting helpers read what each server recorded since the last clearRequests. BenchSearch
 * keeps one settings object, control state, dispatcher, result table and controller for all its
 * runs, and resets only the card counters and the start time before each search.
 */
#include "SixSites.h"

#include "settings/FirstStartDefaults.h"
#include "controls/HeadlessControlState.h"
#include "controls/HeadlessUiDispatcher.h"
#include "controls/MainWindowControls.h"
#include "settings/Settings.h"
#include "search/HandoverSlot.h"
#include "search/ResultTable.h"
#include "search/SearchController.h"
#include "util/http/HttpClient.h"
#include "util/text/Charset.h"

#include "support/Fixtures.h"

#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <sstream>
#include <thread>
#include <utility>

namespace tessaro::bench {

namespace {

using Clock = std::chrono::steady_clock;
using Milliseconds = std::chrono::duration<double, std::milli>;

// Every request of a site, routed or not, waits `delay` before its reply.
test::LoopbackServer::Handler delayed(std::chrono::milliseconds delay, test::LoopbackServer::Handler handler)
{
    // The delay runs inside the handler, before the wrapped handler, on the thread that serves
    // that request.
    return [delay, handler = std::move(handler)](const httplib::Request& request, httplib::Response& response) {
        // A zero or negative delay skips the sleep entirely.
        if (delay > std::chrono::milliseconds::zero())
            std::this_thread::sleep_for(delay);
        handler(request, response);
    };
}

// 什么值得买's result page with `count` entries from id `firstId`, in the shape
// of the site's own pages.
std::string shenmezhidemaiPage(const test::DealSiteServer& site, int firstId, int count)
{
    std::string entries;
    // Positions restart at 1 on each page, while ids continue from firstId.
    for (int i = 0; i < count; ++i) {
        const std::string id = std::to_string(firstId + i);
        entries += test::loadFixture(
            "shenmezhidemai/entry.html",
            {{"HOST", site.host()},
             {"ID", id},
             {"POSITION", std::to_string(i + 1)},
             {"TITLE", "纸尿裤 " + id},
             {"PRICE", "59元"},
             {"TIME", "11:32"},
             {"MALL", "京东"}});
    }
    // HOST is the site's own host, so links in the page lead back to the loopback server.
    return test::loadFixture("shenmezhidemai/results-frame.html", {{"HOST", site.host()}, {"ENTRIES", entries}});
}

} // namespace

SixSites::SixSites(Network network) : network_(network)
{
    for (auto& site : sites_) {
        site = std::make_unique<test::DealSiteServer>(util::setExtraCaFile);
        for (test::LoopbackServer* server : {&site->tls(), &site->plain()}) {
            // A positive roundTrip switches the server to a modelled network. Otherwise it only
            // keeps connections alive.
            if (network.roundTrip > std::chrono::milliseconds::zero())
                server->modelNetwork(network.roundTrip);
            else
                server->keepConnectionsAlive();
        }
    }
    const auto perRequest = network.perRequest;

    test::DealSiteServer& smzdm = site(search::SiteId::Shenmezhidemai);
    // Page 1 holds ids 101–125. Pages 2 and 3 hold two entries each: 201–202 and 301–302.
    const std::array<std::string, 3> pages{shenmezhidemaiPage(smzdm, 101, 25), shenmezhidemaiPage(smzdm, 201, 2),
                                           shenmezhidemaiPage(smzdm, 301, 2)};
    const std::string dealPage = smzdm.fixture("shenmezhidemai/deal-1001.html");
    // The bare round trip without added latency, for measuring set-up.
    smzdm.tls().reply("/setup", 200, "ok", "text/plain");
    smzdm.plain().reply("/setup", 200, "ok", "text/plain");
    smzdm.tls().route("/", delayed(perRequest, [pages](const httplib::Request& request, httplib::Response& response) {
                          const std::string p = request.get_param_value("p");
                          // p=2 picks pages[1] and p=3 picks pages[2]. Any other value, or no p,
                          // serves page 1: p=4 gives page 1 again.
                          const std::size_t n = p == "2" ? 1 : p == "3" ? 2 : 0;
                          response.set_content(pages[n], "text/html; charset=utf-8");
                      }));
    // Every /p/<digits>/ path gets the same deal page, whatever the id.
    smzdm.tls().route(R"(/p/(\d+)/)",
                      delayed(perRequest, [dealPage](const httplib::Request&, httplib::Response& response) {
                          response.set_content(dealPage, "text/html; charset=utf-8");
                      }));

    serveFixture(search::SiteId::Baicaio, "/search-index", "baicaio/search.html");
    serveFixture(search::SiteId::Meidebi, "/Search", "meidebi/search.html");
    serveFixture(search::SiteId::Zhizhizhi, "/", "zhizhizhi/search.html");
    serveFixture(search::SiteId::Juchaozhi, "/index_search.jsp/index_search.jsp", "juchaozhi/results.html");
    test::DealSiteServer& manmanbuy = site(search::SiteId::Manmanbuy);
    // The fixture is converted to GB18030 and sent with no charset parameter in its content type.
    const std::string gbkPage = util::toGb18030(manmanbuy.fixture("manmanbuy/results.html"));
    manmanbuy.plain().route("/Default.aspx",
                            delayed(perRequest, [gbkPage](const httplib::Request&, httplib::Response& response) {
                                response.set_content(gbkPage, "text/html");
                            }));

    for (auto& each : sites_) {
        for (test::LoopbackServer* server : {&each->tls(), &each->plain()}) {
            // A picture is 4096 'p' bytes followed by the captured name. /pic/a.jpg gives 4101
            // bytes, and different names give different bodies.
            server->route("/pic/(.+)",
                          delayed(perRequest, [](const httplib::Request& request, httplib::Response& response) {
                              response.set_content(std::string(4096, 'p') + request.matches[1].str(), "image/jpeg");
                          }));
            // Unknown paths also pay the delay, so a stray request costs as much as a real one.
            server->route(".*", delayed(perRequest, [](const httplib::Request&, httplib::Response& response) {
                              response.status = 404;
                          }));
        }
    }
}

SixSites::~SixSites()
{
    util::closeIdleConnections();
}

bool SixSites::running() const
{
    return std::all_of(sites_.begin(), sites_.end(), [](const auto& site) { return site->running(); });
}

std::array<test::LoopbackServer*, 2> SixSites::serversOf(search::SiteId id)
{
    return {&site(id).tls(), &site(id).plain()};
}

std::string SixSites::settingsText()
{
    std::string text = "[Settings]\n";
    for (const search::SiteInfo& info : search::siteTable) {
        test::DealSiteServer& pair = site(info.id);
        const std::string key = std::string(info.enumName) + "Host";
        text += key + "=" + (info.id == search::SiteId::Manmanbuy ? pair.plain() : pair.tls()).baseUrl() + "\n";
    }
    return text;
}

void SixSites::clearRequests()
{
    for (auto& each : sites_) {
        each->tls().clearRequests();
        each->plain().clearRequests();
    }
}

std::size_t SixSites::requestCount(search::SiteId id)
{
    return site(id).tls().requestCount() + site(id).plain().requestCount();
}

std::size_t SixSites::connectionCount(search::SiteId id)
{
    return site(id).tls().connectionCount() + site(id).plain().connectionCount();
}

std::size_t SixSites::hostCount(search::SiteId id)
{
    // A server counts when it got at least one request, so the result is 0, 1 or 2.
    return (site(id).tls().requestCount() > 0 ? 1 : 0) + (site(id).plain().requestCount() > 0 ? 1 : 0);
}

std::vector<std::string> SixSites::requestedUrls(search::SiteId id)
{
    // Both servers' requests are merged by receive time. stable_sort keeps each server's own
    // order, and puts HTTPS before plain when two times are equal.
    std::vector<std::pair<Clock::time_point, std::string>> received;
    for (test::LoopbackServer* server : serversOf(id)) {
        for (const test::RecordedRequest& request : server->requests())
            received.emplace_back(request.received, server->baseUrl() + request.target);
    }
    std::stable_sort(received.begin(), received.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::string> urls;
    for (auto& [at, url] : received)
        urls.push_back(std::move(url));
    return urls;
}

void SixSites::serveFixture(search::SiteId id, const std::string& path, const std::string& fixture)
{
    test::DealSiteServer& pair = site(id);
    const std::string page = pair.fixture(fixture);
    // Only the HTTPS server of the site gets this route.
    pair.tls().route(path, delayed(network_.perRequest, [page](const httplib::Request&, httplib::Response& response) {
                         response.set_content(page, "text/html; charset=utf-8");
                     }));
}

struct BenchSearch::State {
    settings::Settings settings;
    controls::HeadlessControlState controls;
    // The exchange lets only the first card after a reset record its time.
    std::atomic<bool> firstCardSeen{false};
    Clock::time_point startedAt, firstCardAt;
    std::atomic<int> cards{0};
    std::ostringstream messages;
    std::unique_ptr<controls::HeadlessUiDispatcher> ui;
    search::ResultTable table;
    std::unique_ptr<search::HandoverSlot> handover;
    std::unique_ptr<search::SearchController> controller;

    // Members are built in declaration order: ui, then handover using the table and ui, then the
    // controller using them all. They are destroyed in reverse, so the controller goes first.
    explicit State(const std::string& settingsText) : settings(settings::Settings::parse(settingsText))
    {
        settings::applyFirstStartDefaults(controls);
        controls.setText(controls::KeywordBox, "纸尿裤");
        controls::HeadlessUiDispatcher::Options options;
        // The callback captures this. State lives behind a unique_ptr, so its address stays fixed
        // for the callback's lifetime.
        options.onCard = [this](const controls::DealCard&) {
            if (!firstCardSeen.exchange(true))
                firstCardAt = Clock::now();
            ++cards;
        };
        ui = std::make_unique<controls::HeadlessUiDispatcher>(messages, std::move(options));
        handover = std::make_unique<search::HandoverSlot>(table, *ui);
        controller = std::make_unique<search::SearchController>(controls, settings, *ui, table, *handover);
    }
};

BenchSearch::BenchSearch(const std::string& settingsText) : state_(std::make_unique<State>(settingsText))
{
}

BenchSearch::~BenchSearch() = default;

double BenchSearch::run()
{
    State& s = *state_;
    // Reset before each run, so the counters cover only this search.
    s.firstCardSeen = false;
    s.cards = 0;
    s.startedAt = Clock::now();
    s.controller->startSearch();
    // Wall time runs until the controller reports idle, not until the first card arrives.
    s.controller->waitUntilIdle({});
    return Milliseconds(Clock::now() - s.startedAt).count();
}

int BenchSearch::cards() const
{
    return state_->cards.load();
}

std::size_t BenchSearch::rows() const
{
    return state_->table.rowCount();
}

double BenchSearch::firstCardMilliseconds() const
{
    const State& s = *state_;
    // Zero when the last run delivered no card.
    return s.firstCardSeen ? Milliseconds(s.firstCardAt - s.startedAt).count() : 0.0;
}

double processCpuMilliseconds()
{
    rusage usage{};
    // User plus system time, summed over all threads of the process.
    getrusage(RUSAGE_SELF, &usage);
    auto ms = [](const timeval& t) { return static_cast<double>(t.tv_sec) * 1000.0 + t.tv_usec / 1000.0; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

double threadCpuMilliseconds()
{
    timespec now{};
    // The calling thread's own processor clock, converted from seconds and nanoseconds.
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1e6;
}

} // namespace tessaro::bench
