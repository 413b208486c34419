// A whole search of all six sites through the search controller, the real
// scrapers and the headless dispatcher, against loopback sites that add 20 ms
// to every request. Each site has its own loopback pair (HTTPS, and plain
// HTTP for 慢慢买), so the requests of every site can be counted.
//
// The sites run side by side and each site's requests run one after another,
// so the search can end no sooner than its slowest site: the sum of that
// site's request latencies (20 ms each) plus its connection set-up and TLS
// handshakes (every request is a connection of its own). The figures:
//   wall_ms         the whole search, start command to completion text
//   slowest_sum_ms  that lower bound, measured as described above
//   ratio           wall_ms / slowest_sum_ms; the budget is 1.10
//   first_row_ms    start command to the first card handed over
//   slowest_requests, tls_setup_ms, plain_setup_ms: the parts of the bound
//
//     build/bench/bench_search --benchmark_filter=SixSite
#include "app/FirstStartDefaults.h"
#include "app/HeadlessControlState.h"
#include "app/HeadlessUiDispatcher.h"
#include "app/Settings.h"
#include "search/HandoverSlot.h"
#include "search/ResultTable.h"
#include "search/SearchController.h"
#include "util/http/HttpClient.h"
#include "util/text/Charset.h"

#include "support/DealSiteServer.h"
#include "support/Fixtures.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace tessaro;
using Clock = std::chrono::steady_clock;
using Milliseconds = std::chrono::duration<double, std::milli>;

constexpr auto AddedLatency = std::chrono::milliseconds(20);

// Every request of a site, routed or not, waits AddedLatency before its reply.
test::LoopbackServer::Handler delayed(test::LoopbackServer::Handler handler)
{
    return [handler = std::move(handler)](const httplib::Request& request, httplib::Response& response) {
        std::this_thread::sleep_for(AddedLatency);
        handler(request, response);
    };
}

void servePictures(test::LoopbackServer& server)
{
    server.route("/pic/(.+)", delayed([](const httplib::Request& request, httplib::Response& response) {
                     response.set_content(std::string(4096, 'p') + request.matches[1].str(), "image/jpeg");
                 }));
}

void serveNothingElse(test::LoopbackServer& server)
{
    server.route(".*", delayed([](const httplib::Request&, httplib::Response& response) { response.status = 404; }));
}

// 什么值得买's result page with `count` entries from id `firstId`, in the shape
// of the site's own pages.
std::string shenmezhidemaiPage(const test::DealSiteServer& site, int firstId, int count)
{
    std::string entries;
    for (int i = 0; i < count; ++i) {
        const std::string id = std::to_string(firstId + i);
        entries += test::loadFixture("shenmezhidemai/entry.html", {{"HOST", site.host()},
                                                                   {"ID", id},
                                                                   {"POSITION", std::to_string(i + 1)},
                                                                   {"TITLE", "纸尿裤 " + id},
                                                                   {"PRICE", "59元"},
                                                                   {"TIME", "11:32"},
                                                                   {"MALL", "京东"}});
    }
    return test::loadFixture("shenmezhidemai/results-frame.html", {{"HOST", site.host()}, {"ENTRIES", entries}});
}

// The six loopback sites. 什么值得买 has 25 deals on page 1 and two on pages
// 2 and 3, so it keeps its 20 deals with their own pages and pictures and
// reads all three pages: the slowest site by far, as on the real web.
class SixSites {
public:
    SixSites()
    {
        for (auto& site : sites_)
            site = std::make_unique<test::DealSiteServer>(util::setExtraCaFile);

        test::DealSiteServer& smzdm = site(search::SiteId::Shenmezhidemai);
        const std::array<std::string, 3> pages{shenmezhidemaiPage(smzdm, 101, 25), shenmezhidemaiPage(smzdm, 201, 2),
                                               shenmezhidemaiPage(smzdm, 301, 2)};
        const std::string dealPage = smzdm.fixture("shenmezhidemai/deal-1001.html");
        // The bare round trip without added latency, for measuring set-up.
        smzdm.tls().reply("/setup", 200, "ok", "text/plain");
        smzdm.plain().reply("/setup", 200, "ok", "text/plain");
        smzdm.tls().route("/", delayed([pages](const httplib::Request& request, httplib::Response& response) {
                              const std::string p = request.get_param_value("p");
                              const std::size_t n = p == "2" ? 1 : p == "3" ? 2 : 0;
                              response.set_content(pages[n], "text/html; charset=utf-8");
                          }));
        smzdm.tls().route(R"(/p/(\d+)/)", delayed([dealPage](const httplib::Request&, httplib::Response& response) {
                              response.set_content(dealPage, "text/html; charset=utf-8");
                          }));

        serveFixture(search::SiteId::Baicaio, "/search-index", "baicaio/search.html");
        serveFixture(search::SiteId::Meidebi, "/Search", "meidebi/search.html");
        serveFixture(search::SiteId::Zhizhizhi, "/", "zhizhizhi/search.html");
        serveFixture(search::SiteId::Juchaozhi, "/index_search.jsp/index_search.jsp", "juchaozhi/results.html");
        test::DealSiteServer& manmanbuy = site(search::SiteId::Manmanbuy);
        const std::string gbkPage = util::toGb18030(manmanbuy.fixture("manmanbuy/results.html"));
        manmanbuy.plain().route("/Default.aspx", delayed([gbkPage](const httplib::Request&, httplib::Response& response) {
                                    response.set_content(gbkPage, "text/html");
                                }));

        for (auto& each : sites_) {
            for (test::LoopbackServer* server : {&each->tls(), &each->plain()}) {
                servePictures(*server);
                serveNothingElse(*server);
            }
        }
    }

    bool running() const
    {
        return std::all_of(sites_.begin(), sites_.end(), [](const auto& site) { return site->running(); });
    }

    test::DealSiteServer& site(search::SiteId id) { return *sites_[static_cast<std::size_t>(id)]; }

    // Each site's host key names its own pair; 慢慢买 is reached over http.
    std::string settingsText()
    {
        std::string text = "[Settings]\n";
        for (const search::SiteInfo& info : search::siteTable) {
            test::DealSiteServer& pair = site(info.id);
            const std::string key = std::string(info.enumName) + "Host";
            text += key + "=" + (info.id == search::SiteId::Manmanbuy ? pair.plain() : pair.tls()).baseUrl() + "\n";
        }
        return text;
    }

    void clearRequests()
    {
        for (auto& each : sites_) {
            each->tls().clearRequests();
            each->plain().clearRequests();
        }
    }

private:
    void serveFixture(search::SiteId id, const std::string& path, const std::string& fixture)
    {
        test::DealSiteServer& pair = site(id);
        const std::string page = pair.fixture(fixture);
        pair.tls().route(path, delayed([page](const httplib::Request&, httplib::Response& response) {
                             response.set_content(page, "text/html; charset=utf-8");
                         }));
    }

    std::array<std::unique_ptr<test::DealSiteServer>, search::SiteCount> sites_;
};

// The median time of a bare request: connection, TLS handshake with
// certificate checks where https, one tiny exchange. No added latency.
double setupMilliseconds(const std::string& url)
{
    std::vector<double> times;
    for (int i = 0; i < 15; ++i) {
        const auto start = Clock::now();
        const util::PageReply reply = util::fetchPage(url);
        times.push_back(Milliseconds(Clock::now() - start).count());
        if (reply.text != "ok")
            return -1;
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

void BM_SixSiteSearch(benchmark::State& state)
{
    SixSites sites;
    if (!sites.running()) {
        state.SkipWithError("loopback sites did not start");
        return;
    }
    test::DealSiteServer& smzdm = sites.site(search::SiteId::Shenmezhidemai);
    const double tlsSetup = setupMilliseconds(smzdm.tls().url("/setup"));
    const double plainSetup = setupMilliseconds(smzdm.plain().url("/setup"));
    if (tlsSetup < 0 || plainSetup < 0) {
        state.SkipWithError("set-up round trip failed");
        return;
    }

    const app::Settings settings = app::Settings::parse(sites.settingsText());
    app::HeadlessControlState controls;
    app::applyFirstStartDefaults(controls);
    controls.setText("编辑框搜索词", "纸尿裤");

    std::atomic<bool> firstCardSeen{false};
    Clock::time_point firstCardAt;
    std::atomic<int> cards{0};
    app::HeadlessUiDispatcher::Options options;
    options.onCard = [&](const app::DealCard&) {
        if (!firstCardSeen.exchange(true))
            firstCardAt = Clock::now();
        ++cards;
    };
    std::ostringstream messages;
    app::HeadlessUiDispatcher ui(messages, std::move(options));
    search::ResultTable table;
    search::HandoverSlot handover(table, ui);
    search::SearchController controller(controls, settings, ui, table, handover);

    // One search before timing: the first one also loads the certificate
    // store and starts the loopback servers' threads.
    controller.startSearch();
    controller.waitUntilIdle({});

    double wallTotal = 0, boundTotal = 0, firstRowTotal = 0, worstRatio = 0;
    int slowestRequests = 0;
    for (auto _ : state) {
        sites.clearRequests();
        firstCardSeen = false;
        cards = 0;
        const auto start = Clock::now();
        controller.startSearch();
        controller.waitUntilIdle({});
        const auto end = Clock::now();
        const double wall = Milliseconds(end - start).count();
        state.SetIterationTime(wall / 1000.0);

        // The slowest site by the sum of its own sequential requests.
        double bound = 0;
        for (const search::SiteInfo& info : search::siteTable) {
            test::DealSiteServer& pair = sites.site(info.id);
            const auto https = static_cast<double>(pair.tls().requestCount());
            const auto http = static_cast<double>(pair.plain().requestCount());
            const double sum = https * (20.0 + tlsSetup) + http * (20.0 + plainSetup);
            if (sum > bound) {
                bound = sum;
                slowestRequests = static_cast<int>(https + http);
            }
        }
        wallTotal += wall;
        boundTotal += bound;
        worstRatio = std::max(worstRatio, wall / bound);
        firstRowTotal += firstCardSeen ? Milliseconds(firstCardAt - start).count() : wall;
    }

    const auto n = static_cast<double>(state.iterations());
    state.counters["wall_ms"] = wallTotal / n;
    state.counters["slowest_sum_ms"] = boundTotal / n;
    state.counters["ratio"] = wallTotal / boundTotal;
    state.counters["worst_ratio"] = worstRatio;
    state.counters["first_row_ms"] = firstRowTotal / n;
    state.counters["slowest_requests"] = slowestRequests;
    state.counters["tls_setup_ms"] = tlsSetup;
    state.counters["plain_setup_ms"] = plainSetup;
    state.counters["rows"] = table.rowCount();
    state.counters["cards"] = cards.load();
}

} // namespace

BENCHMARK(BM_SixSiteSearch)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);
