// A whole search of all six sites on a modelled network, side by side with a
// lean reference client making the same requests in the same order.
//
// The loopback sites (SixSites.h) keep connections alive and model a real
// network with a round trip of 30 ms: each request waits one round trip, and
// the first request on a new connection two more (TCP, then TLS). The search
// runs its sites side by side and each site's requests one after another, so
// it can end no sooner than its slowest site's requests made back to back on
// one connection. The reference client is exactly that: libcurl's easy
// interface on one handle, sending each site's recorded requests in the order
// the site received them, site after site; its time is that of the slowest
// site. Every run starts without kept connections, in the search and in the
// reference client alike. The figures:
//   wall_ms            the search, start command to completion text
//   reference_ms       the reference client on the slowest site
//   ratio              wall_ms / reference_ms; the budget is 1.10
//   connections, reference_connections, hosts
//                      connections each opened, and hosts used; the budget is
//                      one connection per host
//   cpu_ms, reference_cpu_ms
//                      processor time of the process during each, the
//                      loopback servers' share included
//   client_cpu_per_request_ms, reference_client_cpu_per_request_ms
//                      the clients' own processor time per request: the
//                      reference client's is its thread's time; the servers'
//                      share is the rest of the process's time during the
//                      reference run, and the search's is its process time
//                      less that share (the servers answer the same requests
//                      on as many connections). The search's includes all its
//                      own work: cutting pages, the hand-over, the cards.
//   tls_handshake_cpu_ms
//                      the client's processor time for one TLS connection
//                      set-up (new connections against one kept connection,
//                      the reference client's thread time); the budget is
//                      client_cpu_per_request_ms below it
//
//     build/bench/bench_search --benchmark_filter=ModelledNetwork
#include "SixSites.h"

#include "util/http/HttpClient.h"

#include <curl/curl.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

namespace {

using namespace tessaro;
using Clock = std::chrono::steady_clock;
using Milliseconds = std::chrono::duration<double, std::milli>;

constexpr auto RoundTrip = std::chrono::milliseconds(30);

// libcurl's easy interface on one handle, with its defaults, trusting the
// sites' test authority.
class ReferenceClient {
public:
    ReferenceClient() : easy_(curl_easy_init())
    {
        const std::string ca = test::DealSiteServer::sharedAuthority().caCertificate().string();
        curl_easy_setopt(easy_, CURLOPT_CAINFO, ca.c_str());
        curl_easy_setopt(easy_, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
        curl_easy_setopt(
            easy_, CURLOPT_WRITEFUNCTION,
            +[](char*, std::size_t size, std::size_t count, void*) { return size * count; });
    }
    ~ReferenceClient() { curl_easy_cleanup(easy_); }
    ReferenceClient(const ReferenceClient&) = delete;
    ReferenceClient& operator=(const ReferenceClient&) = delete;

    void freshConnectionEachTime()
    {
        curl_easy_setopt(easy_, CURLOPT_FRESH_CONNECT, 1L);
        curl_easy_setopt(easy_, CURLOPT_FORBID_REUSE, 1L);
    }

    bool get(const std::string& url)
    {
        curl_easy_setopt(easy_, CURLOPT_URL, url.c_str());
        return curl_easy_perform(easy_) == CURLE_OK;
    }

private:
    CURL* easy_;
};

// The client's processor time for one TLS connection set-up: requests on new
// connections against requests on one kept connection, to a server without
// delays.
double tlsHandshakeCpuMilliseconds()
{
    test::LoopbackServer server{test::DealSiteServer::sharedAuthority().serverFiles()};
    server.keepConnectionsAlive();
    server.reply("/", 200, "ok", "text/plain");
    constexpr int Count = 40;
    auto cpuOf = [&](bool fresh) {
        ReferenceClient client;
        if (fresh)
            client.freshConnectionEachTime();
        client.get(server.url("/"));
        const double start = bench::threadCpuMilliseconds();
        for (int i = 0; i < Count; ++i)
            client.get(server.url("/"));
        return bench::threadCpuMilliseconds() - start;
    };
    const double kept = cpuOf(false);
    const double fresh = cpuOf(true);
    return (fresh - kept) / Count;
}

void BM_SixSiteSearchModelledNetwork(benchmark::State& state)
{
    const double handshakeCpu = tlsHandshakeCpuMilliseconds();
    bench::SixSites sites({.perRequest = {}, .roundTrip = RoundTrip});
    if (!sites.running()) {
        state.SkipWithError("loopback sites did not start");
        return;
    }
    bench::BenchSearch search(sites.settingsText());
    // One search before timing: the first one also loads the certificate
    // store and starts the loopback servers' threads.
    search.run();

    double wallTotal = 0, referenceTotal = 0, cpuTotal = 0, referenceCpuTotal = 0, worstRatio = 0;
    double clientCpuTotal = 0, referenceClientCpuTotal = 0;
    std::size_t connections = 0, referenceConnections = 0, hosts = 0, requests = 0, slowestRequests = 0;
    for (auto _ : state) {
        util::closeIdleConnections();
        sites.clearRequests();
        const double cpuStart = bench::processCpuMilliseconds();
        const double wall = search.run();
        const double cpu = bench::processCpuMilliseconds() - cpuStart;
        state.SetIterationTime(wall / 1000.0);

        std::vector<std::vector<std::string>> urls;
        connections = hosts = requests = 0;
        for (const search::SiteInfo& info : search::siteTable) {
            urls.push_back(sites.requestedUrls(info.id));
            connections += sites.connectionCount(info.id);
            hosts += sites.hostCount(info.id);
            requests += urls.back().size();
        }
        util::closeIdleConnections();
        sites.clearRequests();

        // The reference client, site after site; the slowest site counts.
        double reference = 0;
        const double referenceCpuStart = bench::processCpuMilliseconds();
        const double referenceThreadStart = bench::threadCpuMilliseconds();
        {
            ReferenceClient client;
            for (const std::vector<std::string>& siteUrls : urls) {
                const auto start = Clock::now();
                for (const std::string& url : siteUrls)
                    client.get(url);
                const double took = Milliseconds(Clock::now() - start).count();
                if (took > reference) {
                    reference = took;
                    slowestRequests = siteUrls.size();
                }
            }
        }
        const double referenceCpu = bench::processCpuMilliseconds() - referenceCpuStart;
        const double referenceClientCpu = bench::threadCpuMilliseconds() - referenceThreadStart;
        const double serversCpu = referenceCpu - referenceClientCpu;
        cpuTotal += cpu;
        referenceCpuTotal += referenceCpu;
        clientCpuTotal += cpu - serversCpu;
        referenceClientCpuTotal += referenceClientCpu;
        referenceConnections = 0;
        for (const search::SiteInfo& info : search::siteTable)
            referenceConnections += sites.connectionCount(info.id);

        wallTotal += wall;
        referenceTotal += reference;
        worstRatio = std::max(worstRatio, wall / reference);
    }

    const auto n = static_cast<double>(state.iterations());
    const auto perRequest = [&](double total) { return requests ? total / n / static_cast<double>(requests) : 0; };
    state.counters["wall_ms"] = wallTotal / n;
    state.counters["reference_ms"] = referenceTotal / n;
    state.counters["ratio"] = wallTotal / referenceTotal;
    state.counters["worst_ratio"] = worstRatio;
    state.counters["requests"] = static_cast<double>(requests);
    state.counters["slowest_requests"] = static_cast<double>(slowestRequests);
    state.counters["connections"] = static_cast<double>(connections);
    state.counters["reference_connections"] = static_cast<double>(referenceConnections);
    state.counters["hosts"] = static_cast<double>(hosts);
    state.counters["cpu_ms"] = cpuTotal / n;
    state.counters["reference_cpu_ms"] = referenceCpuTotal / n;
    state.counters["client_cpu_per_request_ms"] = perRequest(clientCpuTotal);
    state.counters["reference_client_cpu_per_request_ms"] = perRequest(referenceClientCpuTotal);
    state.counters["tls_handshake_cpu_ms"] = handshakeCpu;
    state.counters["cards"] = search.cards();
}

} // namespace

BENCHMARK(BM_SixSiteSearchModelledNetwork)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);
