// Memory of six oversized pages at once: six loopback sites each answer every
// request with a 70 MB page (streamed, so the servers hold none of it), which
// the client cuts at its 64 MB cap. The figure is the peak resident memory
// above the level before the run (peak_mb), once for six fetchPage calls side
// by side that each keep their reply until all six have one, and once for a
// whole search of the six sites. One copy of each body at a time is 384 MB.
//
//     build/bench/bench_search --benchmark_filter=CappedPages
#include "SixSites.h"

#include "search/SiteId.h"
#include "util/http/HttpClient.h"

#include "support/DealSiteServer.h"

#include <benchmark/benchmark.h>

#include <array>
#include <barrier>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace tessaro;

constexpr std::size_t PageBytes = std::size_t{70} << 20;

// Resident memory now and its peak, in MB, from /proc/self/status.
double statusMegabytes(const std::string& field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.starts_with(field + ":"))
            return std::stod(line.substr(field.size() + 1)) / 1024.0; // the kernel writes kB
    }
    return 0;
}

// Starts a new peak: the kernel resets VmHWM to the current resident size.
double resetPeakMegabytes()
{
    std::ofstream("/proc/self/clear_refs") << "5";
    return statusMegabytes("VmRSS");
}

class OversizedSites {
public:
    OversizedSites()
    {
        for (auto& site : sites_) {
            site = std::make_unique<test::DealSiteServer>(util::setExtraCaFile);
            for (test::LoopbackServer* server : {&site->tls(), &site->plain()})
                server->server().Get(".*", [](const httplib::Request&, httplib::Response& response) {
                    response.set_content_provider(
                        PageBytes, "text/html", [](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                            static const std::string chunk = [] {
                                std::string text = "<html><body>";
                                text.resize(64 * 1024, 'a');
                                return text;
                            }();
                            const std::size_t at = offset % chunk.size();
                            return sink.write(chunk.data() + at, std::min(length, chunk.size() - at));
                        });
                });
        }
    }

    bool running() const
    {
        for (const auto& site : sites_)
            if (!site->running())
                return false;
        return true;
    }

    std::string url(std::size_t i) const { return sites_[i]->tls().url("/"); }

    std::string settingsText() const
    {
        std::string text = "[Settings]\n";
        for (const search::SiteInfo& info : search::siteTable) {
            const test::DealSiteServer& pair = *sites_[static_cast<std::size_t>(info.id)];
            text += std::string(info.enumName)
                  + "Host=" + (info.id == search::SiteId::Manmanbuy ? pair.plain() : pair.tls()).baseUrl() + "\n";
        }
        return text;
    }

private:
    std::array<std::unique_ptr<test::DealSiteServer>, search::SiteCount> sites_;
};

void BM_CappedPagesSideBySide(benchmark::State& state)
{
    OversizedSites sites;
    if (!sites.running()) {
        state.SkipWithError("loopback sites did not start");
        return;
    }
    util::fetchPage(sites.url(0) + "?warm"); // certificate store, first connection
    double peak = 0;
    std::size_t textBytes = 0;
    for (auto _ : state) {
        const double before = resetPeakMegabytes();
        std::vector<util::PageReply> replies(search::SiteCount);
        std::barrier allHaveOne(search::SiteCount);
        {
            std::vector<std::jthread> workers;
            for (std::size_t i = 0; i < replies.size(); ++i)
                workers.emplace_back([&, i] {
                    replies[i] = util::fetchPage(sites.url(i));
                    allHaveOne.arrive_and_wait();
                });
        }
        peak = statusMegabytes("VmHWM") - before;
        textBytes = 0;
        for (const util::PageReply& reply : replies)
            textBytes += reply.text.size();
    }
    state.counters["peak_mb"] = peak;
    state.counters["text_mb"] = static_cast<double>(textBytes) / (1 << 20);
}
BENCHMARK(BM_CappedPagesSideBySide)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_CappedPagesSearch(benchmark::State& state)
{
    OversizedSites sites;
    if (!sites.running()) {
        state.SkipWithError("loopback sites did not start");
        return;
    }
    util::fetchPage(sites.url(0) + "?warm");
    bench::BenchSearch search(sites.settingsText());
    double peak = 0;
    for (auto _ : state) {
        const double before = resetPeakMegabytes();
        search.run();
        peak = statusMegabytes("VmHWM") - before;
    }
    state.counters["peak_mb"] = peak;
    state.counters["rows"] = static_cast<double>(search.rows());
}
BENCHMARK(BM_CappedPagesSearch)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
