// What reading with access keys costs the deal feed: requests per second on
// loopback (wrk, kept-alive clients) from two standalone tessaro-services on
// the same deals, one open to all (ReadingNeedsKey=0) and one that reads
// only with a key (ReadingNeedsKey=1, every request presenting a valid
// key), in turns, so that both meet the same load on the machine. Goal: the
// keyed rate within 10 % of the open one.
//
//   bench_server_feed_keys [--seconds N] [--rounds N] [--clients N] [--deals N]
//
// Needs wrk (scripts/bench installs it).
#include "BenchService.h"

#include "client/ServiceEndpoints.h"

#include "support/TestEnvironment.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <optional>
#include <regex>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace tessaro;
using namespace tessaro::server::bench;

struct Options {
    int seconds = 10;
    int rounds = 4;
    int clients = 50;
    int deals = 300;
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
        if (name == "--seconds")
            options.seconds = value;
        else if (name == "--rounds")
            options.rounds = value;
        else if (name == "--clients")
            options.clients = value;
        else if (name == "--deals")
            options.deals = value;
        else
            return std::nullopt;
    }
    return options;
}

// A data directory with the benchmark's deals; with `keyed`, reading needs
// a key and `key` is set to one made in its store.
bool prepare(const std::filesystem::path& dataDirectory, const Options& options, bool keyed, std::string& key)
{
    std::filesystem::create_directory(dataDirectory);
    if (const std::string error = fillStore(dataDirectory, makeBenchDeals(options.deals, 3), {}); !error.empty()) {
        std::cerr << "cannot fill the store: " << error << "\n";
        return false;
    }
    if (!keyed)
        return true;
    std::ofstream(dataDirectory / "Settings.ini", std::ios::app) << "ReadingNeedsKey=1\n";
    key = addAccessKey(dataDirectory, "bench");
    return !key.empty();
}

int run(const Options& options)
{
    const std::string wrk = findProgram("wrk");
    if (wrk.empty()) {
        std::cerr << "bench_server_feed_keys needs wrk: run scripts/bench\n";
        return 1;
    }
    TempFolder folder("tessaro-feed-key-bench");
    std::string key;
    std::string unused;
    if (folder.path().empty() || !prepare(folder.path() / "open", options, false, unused)
        || !prepare(folder.path() / "keyed", options, true, key))
        return 1;
    StandaloneService open(folder.path() / "open");
    StandaloneService keyed(folder.path() / "keyed");
    if (!open.running() || !keyed.running()) {
        std::cerr << "tessaro-service did not start:\n" << open.log() << keyed.log();
        return 1;
    }
    const std::string feedPath(client::ServiceEndpoints::dealDataFallback);
    const std::optional<std::string> feed = loopbackGet(open.port(), feedPath);
    if (!feed || loopbackGet(keyed.port(), feedPath)) {
        std::cerr << "the open service served no feed, or the keyed one served one without a key\n";
        return 1;
    }
    const std::string header = "Authorization: Bearer " + key;

    std::cout << "Deal feed over loopback: " << options.clients << " kept-alive clients, wrk -t2, " << options.seconds
              << " s per run, " << std::min(options.deals, 300) << " deals, " << feed->size() << " bytes a feed\n";
    std::cout << "round  open req/s  keyed req/s\n";
    std::vector<double> openRates;
    std::vector<double> keyedRates;
    long failures = 0;
    const auto openLoad = [&] {
        return runLoad(wrk, "http://127.0.0.1:" + std::to_string(open.port()) + feedPath, options.clients,
                       options.seconds);
    };
    const auto keyedLoad = [&] {
        return runLoad(wrk, "http://127.0.0.1:" + std::to_string(keyed.port()) + feedPath, options.clients,
                       options.seconds, header);
    };
    for (int round = 1; round <= options.rounds; ++round) {
        // Each goes first in every other round, so that neither always
        // meets the machine as the other left it.
        LoadFigures openRun;
        LoadFigures keyedRun;
        if (round % 2 == 1) {
            openRun = openLoad();
            keyedRun = keyedLoad();
        } else {
            keyedRun = keyedLoad();
            openRun = openLoad();
        }
        if (!openRun.ran || !keyedRun.ran)
            return 1;
        openRates.push_back(openRun.requestsPerSecond);
        keyedRates.push_back(keyedRun.requestsPerSecond);
        failures += openRun.failures + keyedRun.failures;
        std::printf("%5d  %10.0f  %11.0f\n", round, openRun.requestsPerSecond, keyedRun.requestsPerSecond);
    }
    const double ratio = median(keyedRates) / median(openRates);
    std::printf("median %10.0f  %11.0f\n", median(openRates), median(keyedRates));
    std::printf("keyed / open: %.3f (goal: at least 0.90)%s\n", ratio, ratio >= 0.9 ? "" : "  BELOW THE GOAL");
    if (failures > 0)
        std::printf("failed requests (non-2xx answers and socket errors): %ld\n", failures);
    return 0;
}

} // namespace

int main(int argc, char* argv[])
{
    const std::optional<Options> options = parseOptions(argc, argv);
    if (!options) {
        std::cerr << "usage: bench_server_feed_keys [--seconds N] [--rounds N] [--clients N] [--deals N]\n";
        return 2;
    }
    return run(*options);
}
