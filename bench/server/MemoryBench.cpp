// The standalone tessaro-service's memory with 10,000 deals and 20,000
// uploaded rules (1,000 machine ids with 20 rules each) in its SQLite store:
// started on the filled store as an operator starts it, it serves feeds to 50
// clients at once, its monitoring takes its first look (matching the newest
// deals against every rule and pushing) and its scheduler starts on every
// rule word, while its resident set is read from /proc. Deal sites and push
// services are at a loopback port where nothing listens.
//
//   bench_server_memory [--deals N] [--machines N] [--rules-per-machine N]
#include "BenchService.h"

#include "client/ServiceEndpoints.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace tessaro;
using namespace tessaro::server::bench;
using Clock = std::chrono::steady_clock;

struct Options {
    int deals = 10000;
    int machines = 1000;
    int rulesPerMachine = 20;
};

std::optional<Options> parseOptions(int argc, char* argv[])
{
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string name = argv[i];
        if (i + 1 >= argc)
            return std::nullopt;
        const int value = std::atoi(argv[++i]);
        if (value <= 0)
            return std::nullopt;
        if (name == "--deals")
            options.deals = value;
        else if (name == "--machines")
            options.machines = value;
        else if (name == "--rules-per-machine")
            options.rulesPerMachine = value;
        else
            return std::nullopt;
    }
    return options;
}

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Every push the monitoring tried, whatever came of it, from /metrics.
std::optional<long> pushesTried(int port)
{
    const std::optional<std::string> metrics = loopbackGet(port, "/metrics");
    if (!metrics)
        return std::nullopt;
    long sum = 0;
    const std::regex counter("(^|\\n)tessaro_pushes_total\\{[^}]*\\} ([0-9]+)");
    for (auto it = std::sregex_iterator(metrics->begin(), metrics->end(), counter); it != std::sregex_iterator(); ++it)
        sum += std::stol((*it)[2].str());
    return sum;
}

// Waits until the monitoring's first look has pushed and gone quiet: the
// push count unchanged for three seconds in a row.
long waitForFirstLook(int port, std::chrono::seconds limit)
{
    const auto end = Clock::now() + limit;
    long last = -1;
    int quietSeconds = 0;
    while (Clock::now() < end) {
        const long now = pushesTried(port).value_or(-1);
        quietSeconds = (now > 0 && now == last) ? quietSeconds + 1 : 0;
        if (quietSeconds >= 3)
            return now;
        last = now;
        std::this_thread::sleep_for(std::chrono::seconds(1));
    }
    return last;
}

// `clients` clients at once, each fetching the feed `each` times; the number
// of feeds served.
int fetchFeeds(int port, int clients, int each)
{
    std::atomic<int> served{0};
    std::vector<std::jthread> threads;
    for (int c = 0; c < clients; ++c) {
        threads.emplace_back([&] {
            for (int i = 0; i < each; ++i) {
                if (loopbackGet(port, std::string(client::ServiceEndpoints::dealDataFallback)))
                    ++served;
            }
        });
    }
    threads.clear();
    return served.load();
}

void printMemory(const char* when, pid_t pid)
{
    std::printf("%-44s VmRSS %7.1f MB   VmHWM %7.1f MB\n", when, statusKilobytes(pid, "VmRSS") / 1024.0,
                statusKilobytes(pid, "VmHWM") / 1024.0);
}

int run(const Options& options)
{
    TempFolder folder("tessaro-memory-bench");
    if (folder.path().empty()) {
        std::cerr << "cannot make a temporary folder\n";
        return 1;
    }
    const Clock::time_point filling = Clock::now();
    const std::vector<server::StoredRule> rules = makeBenchRules(options.machines, options.rulesPerMachine, 11);
    if (const std::string error = fillStore(folder.path(), makeBenchDeals(options.deals, 7), rules); !error.empty()) {
        std::cerr << "cannot fill the store: " << error << "\n";
        return 1;
    }
    std::printf("store: %d deals, %zu rules of %d machine ids, filled in %.1f s, %.1f MB on disk\n", options.deals,
                rules.size(), options.machines, secondsSince(filling),
                static_cast<double>(std::filesystem::file_size(folder.path() / "service.db")) / 1e6);

    const Clock::time_point starting = Clock::now();
    StandaloneService service(folder.path());
    if (!service.running()) {
        std::cerr << "tessaro-service did not start:\n" << service.log();
        return 1;
    }
    std::printf("listening after %.2f s\n", secondsSince(starting));
    printMemory("listening", service.pid());

    const int served = fetchFeeds(service.port(), 50, 20);
    std::printf("feeds served to 50 clients at once: %d of %d\n", served, 50 * 20);
    printMemory("after the feeds", service.pid());

    const long pushes = waitForFirstLook(service.port(), std::chrono::seconds(180));
    std::printf("first look of the monitoring: %ld pushes tried (to a refusing loopback port), %.1f s after start\n",
                pushes, secondsSince(starting));
    printMemory("after the monitoring's first look", service.pid());

    const long peak = statusKilobytes(service.pid(), "VmHWM");
    std::printf("peak resident set (VmHWM) of tessaro-service: %.1f MB\n", peak / 1024.0);
    return peak > 0 ? 0 : 1;
}

} // namespace

int main(int argc, char* argv[])
{
    const std::optional<Options> options = parseOptions(argc, argv);
    if (!options) {
        std::cerr << "usage: bench_server_memory [--deals N] [--machines N] [--rules-per-machine N]\n";
        return 2;
    }
    return run(*options);
}
