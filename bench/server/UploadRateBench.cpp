// Rule uploads per second to the standalone tessaro-service, with 100 and
// with 5,000 machine ids' rules already stored: an upload should cost what
// its own rules cost, not what every stored rule costs. Each upload is a new
// machine id's rules (as many different programs upload them), sent one
// after the other over one kept-alive connection, for a few seconds at each
// size, each with one of twenty access keys in turn. Deal sites and push
// services are at a loopback port where nothing listens; the scrape queue is
// unbounded here, since the made-up rules name more words than its default
// bound.
//
//   bench_server_upload [--seconds N] [--rules-per-machine N] [--stored N ...]
#include "BenchService.h"

#include "client/ServiceEndpoints.h"
#include "util/text/UrlCoding.h"

#include <httplib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace tessaro;
using namespace tessaro::server;
using namespace tessaro::server::bench;
using Clock = std::chrono::steady_clock;

struct Options {
    int seconds = 5;
    int rulesPerMachine = 10;
    std::vector<int> stored{100, 5000};
};

std::optional<Options> parseOptions(int argc, char* argv[])
{
    Options options;
    bool storedGiven = false;
    for (int i = 1; i < argc; ++i) {
        const std::string name = argv[i];
        if (i + 1 >= argc)
            return std::nullopt;
        const int value = std::atoi(argv[++i]);
        if (value <= 0)
            return std::nullopt;
        if (name == "--seconds") {
            options.seconds = value;
        } else if (name == "--rules-per-machine") {
            options.rulesPerMachine = value;
        } else if (name == "--stored") {
            if (!storedGiven)
                options.stored.clear();
            storedGiven = true;
            options.stored.push_back(value);
        } else {
            return std::nullopt;
        }
    }
    return options;
}

// The body of an upload of `rules` for `machineId`, as the program sends it.
std::string uploadBody(const std::string& machineId, const std::vector<StoredRule>& rules)
{
    std::string text;
    for (const StoredRule& rule : rules)
        text += rule.line() + "\r\n";
    return "id=" + machineId + "&jknr=" + util::urlEncode(text, true, true);
}

// Uploads per second with `stored` machine ids' rules in the store; -1 when
// the service could not be run or refused an upload.
double uploadRate(int stored, const Options& options)
{
    TempFolder folder("tessaro-upload-bench");
    if (folder.path().empty())
        return -1;
    if (std::string why = fillStore(folder.path(), {}, makeBenchRules(stored, options.rulesPerMachine, 7));
        !why.empty()) {
        std::cerr << "cannot fill the store: " << why << "\n";
        return -1;
    }
    std::ofstream(folder.path() / "Settings.ini", std::ios::app)
        << "MaxQueuedWords=0\nMaxRulesPerMachine=1000\nMaxMachinesPerKey=100000\n";
    // The uploads come from the programs of several operators' keys, in turn.
    std::vector<std::string> keys;
    for (int i = 0; i < 20; ++i) {
        keys.push_back(addAccessKey(folder.path(), "bench-" + std::to_string(i)));
        if (keys.back().empty()) {
            std::cerr << "cannot make an access key\n";
            return -1;
        }
    }
    StandaloneService service(folder.path());
    if (!service.running()) {
        std::cerr << "the service did not start:\n" << service.log();
        return -1;
    }
    // Distinct machine ids from those stored, on the same words.
    const std::vector<StoredRule> rules = makeBenchRules(1, options.rulesPerMachine, 11);
    httplib::Client client("127.0.0.1", service.port());
    client.set_keep_alive(true);
    client.set_read_timeout(std::chrono::seconds(60));
    const std::string path(client::ServiceEndpoints::monitorUploadFallback);
    int uploads = 0;
    const auto start = Clock::now();
    const auto end = start + std::chrono::seconds(options.seconds);
    while (Clock::now() < end) {
        const std::string body = uploadBody("upload-" + std::to_string(uploads), rules);
        const httplib::Headers headers{{"Authorization", "Bearer " + keys[uploads % keys.size()]}};
        const httplib::Result result = client.Post(path, headers, body, "application/x-www-form-urlencoded");
        if (!result || result->status != 200) {
            std::cerr << "upload refused: "
                      << (result ? std::to_string(result->status) + " " + result->body : "no reply") << "\n";
            return -1;
        }
        ++uploads;
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return uploads / seconds;
}

} // namespace

int main(int argc, char* argv[])
{
    const std::optional<Options> options = parseOptions(argc, argv);
    if (!options) {
        std::cerr << "usage: bench_server_upload [--seconds N] [--rules-per-machine N] [--stored N ...]\n";
        return 2;
    }
    std::printf("%-22s %s\n", "stored machine ids", "uploads/s");
    int failed = 0;
    for (const int stored : options->stored) {
        const double rate = uploadRate(stored, *options);
        if (rate < 0) {
            ++failed;
            continue;
        }
        std::printf("%-22d %.1f\n", stored, rate);
        std::fflush(stdout);
    }
    return failed == 0 ? 0 : 1;
}
