#pragma once

// The six deal sites on loopback for the search benchmarks, and one search of
// them through the search controller, the real scrapers and the headless
// dispatcher.
//
// Each site has its own DealSiteServer pair (HTTPS, and plain HTTP for
// 慢慢买), so the requests and connections of every site can be counted. The
// servers keep connections alive as real sites do. 什么值得买 has 25 deals on
// page 1 and two on pages 2 and 3, so it keeps its 20 deals with their own
// pages and pictures and reads all three pages: the slowest site by far, as on
// the real web.

#include "search/SiteId.h"

#include "support/DealSiteServer.h"

#include <array>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace tessaro::bench {

class SixSites {
public:
    struct Network {
        std::chrono::milliseconds perRequest{0}; // added by each handler
        std::chrono::milliseconds roundTrip{0};  // a modelled network (LoopbackServer::modelNetwork)
    };

    explicit SixSites(Network network);
    // Closes the program's kept connections first, so the servers stop at once.
    ~SixSites();

    bool running() const;
    test::DealSiteServer& site(search::SiteId id) { return *sites_[static_cast<std::size_t>(id)]; }
    // The servers of a site: its HTTPS server, then its plain one.
    std::array<test::LoopbackServer*, 2> serversOf(search::SiteId id);

    // Each site's host key names its own pair; 慢慢买 is reached over http.
    std::string settingsText();
    void clearRequests();

    // Requests and connections of one site since the last clearRequests.
    std::size_t requestCount(search::SiteId id);
    std::size_t connectionCount(search::SiteId id);
    // Hosts (servers) of a site that received requests.
    std::size_t hostCount(search::SiteId id);

    // The URLs a site was sent since the last clearRequests, in the order it
    // received them.
    std::vector<std::string> requestedUrls(search::SiteId id);

private:
    void serveFixture(search::SiteId id, const std::string& path, const std::string& fixture);

    Network network_;
    std::array<std::unique_ptr<test::DealSiteServer>, search::SiteCount> sites_;
};

// One search of every site for "纸尿裤" with the first-start settings.
class BenchSearch {
public:
    explicit BenchSearch(const std::string& settingsText);
    ~BenchSearch();

    // Runs one whole search; its wall time in milliseconds.
    double run();
    int cards() const;
    std::size_t rows() const;
    // Start command to the first card handed over, for the last run.
    double firstCardMilliseconds() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

// Processor time so far, in milliseconds: of the whole process (all
// threads), and of the calling thread.
double processCpuMilliseconds();
double threadCpuMilliseconds();

} // namespace tessaro::bench
