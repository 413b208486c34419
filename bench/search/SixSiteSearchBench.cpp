// A whole search of all six sites against loopback sites that add 20 ms to
// every request (SixSites.h).
//
// The sites run side by side and each site's requests run one after another,
// so the search can end no sooner than its slowest site: the sum of that
// site's request latencies (20 ms each, plus a bare exchange on a kept
// connection) plus one connection set-up per host it uses. The figures:
//   wall_ms         the whole search, start command to completion text
//   slowest_sum_ms  that lower bound, measured as described above
//   ratio           wall_ms / slowest_sum_ms; the budget is 1.10
//   first_row_ms    start command to the first card handed over
//   slowest_requests, request_ms, tls_setup_ms, plain_setup_ms: the parts of the bound
//   connections     connections the search opened, hosts: hosts it used
//
//     build/bench/bench_search --benchmark_filter=SixSiteSearch/
#include "SixSites.h"

#include "util/http/HttpClient.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace {

using namespace tessaro;
using Clock = std::chrono::steady_clock;
using Milliseconds = std::chrono::duration<double, std::milli>;

constexpr double AddedLatencyMs = 20;

double medianOf(std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// The median time of a bare request ("/setup", no added latency) on a kept
// connection, and of one on a new connection (set-up, TLS handshake with
// certificate checks where https, the exchange). Negative on failure.
struct BareTimes {
    double kept = -1, fresh = -1;
};

BareTimes bareTimes(const std::string& url)
{
    std::vector<double> kept, fresh;
    for (int i = 0; i < 15; ++i) {
        util::closeIdleConnections();
        for (std::vector<double>* times : {&fresh, &kept}) {
            const auto start = Clock::now();
            const util::PageReply reply = util::fetchPage(url);
            times->push_back(Milliseconds(Clock::now() - start).count());
            if (reply.text != "ok")
                return {};
        }
    }
    return {medianOf(kept), medianOf(fresh)};
}

void BM_SixSiteSearch(benchmark::State& state)
{
    bench::SixSites sites({.perRequest = std::chrono::milliseconds(20), .roundTrip = {}});
    if (!sites.running()) {
        state.SkipWithError("loopback sites did not start");
        return;
    }
    test::DealSiteServer& smzdm = sites.site(search::SiteId::Shenmezhidemai);
    const BareTimes tls = bareTimes(smzdm.tls().url("/setup"));
    const BareTimes plain = bareTimes(smzdm.plain().url("/setup"));
    if (tls.kept < 0 || plain.kept < 0) {
        state.SkipWithError("set-up round trip failed");
        return;
    }

    bench::BenchSearch search(sites.settingsText());
    // One search before timing: the first one also loads the certificate
    // store and starts the loopback servers' threads.
    search.run();

    double wallTotal = 0, boundTotal = 0, firstRowTotal = 0, worstRatio = 0;
    std::size_t slowestRequests = 0, connections = 0, hosts = 0;
    for (auto _ : state) {
        // Every search starts without kept connections, as the first one does.
        util::closeIdleConnections();
        sites.clearRequests();
        const double wall = search.run();
        state.SetIterationTime(wall / 1000.0);

        // The slowest site by the sum of its own sequential requests.
        double bound = 0;
        connections = hosts = 0;
        for (const search::SiteInfo& info : search::siteTable) {
            const auto servers = sites.serversOf(info.id);
            const auto https = static_cast<double>(servers[0]->requestCount());
            const auto http = static_cast<double>(servers[1]->requestCount());
            const double sum = https * (AddedLatencyMs + tls.kept) + http * (AddedLatencyMs + plain.kept)
                             + (https > 0 ? tls.fresh - tls.kept : 0) + (http > 0 ? plain.fresh - plain.kept : 0);
            if (sum > bound) {
                bound = sum;
                slowestRequests = static_cast<std::size_t>(https + http);
            }
            connections += sites.connectionCount(info.id);
            hosts += sites.hostCount(info.id);
        }
        wallTotal += wall;
        boundTotal += bound;
        worstRatio = std::max(worstRatio, wall / bound);
        firstRowTotal += search.firstCardMilliseconds();
    }

    const auto n = static_cast<double>(state.iterations());
    state.counters["wall_ms"] = wallTotal / n;
    state.counters["slowest_sum_ms"] = boundTotal / n;
    state.counters["ratio"] = wallTotal / boundTotal;
    state.counters["worst_ratio"] = worstRatio;
    state.counters["first_row_ms"] = firstRowTotal / n;
    state.counters["slowest_requests"] = static_cast<double>(slowestRequests);
    state.counters["request_ms"] = tls.kept;
    state.counters["tls_setup_ms"] = tls.fresh - tls.kept;
    state.counters["plain_setup_ms"] = plain.fresh - plain.kept;
    state.counters["connections"] = static_cast<double>(connections);
    state.counters["hosts"] = static_cast<double>(hosts);
    state.counters["rows"] = static_cast<double>(search.rows());
    state.counters["cards"] = search.cards();
}

} // namespace

BENCHMARK(BM_SixSiteSearch)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);
