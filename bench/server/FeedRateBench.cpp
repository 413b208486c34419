// Deal feed requests per second on loopback, 50 kept-alive clients (wrk),
// from the standalone tessaro-service and from nginx serving the same feed
// bytes as a static file, in the same run and in turns, so that both meet
// the same load on the machine. Goal: at least half of nginx's rate.
//
//   bench_server_feed [--seconds N] [--rounds N] [--clients N] [--deals N]
//
// Needs wrk and nginx (scripts/bench installs them). nginx runs as a child
// of this program on a loopback port, with its configuration, logs and
// files in a temporary folder.
#include "BenchService.h"

#include "client/ServiceEndpoints.h"

#include "support/TestEnvironment.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace tessaro;
using namespace tessaro::server::bench;

struct Options {
    int seconds = 10;
    int rounds = 3;
    int clients = 50;
    int deals = 1000;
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

// Builds an nginx configuration that keeps every path it writes or reads (pid file, error log,
// temp folders, document root) under `prefix`. `daemon off` keeps nginx in the foreground so it
// stays the child process. `worker_connections` is four times the client count but at least 1024:
// 50 clients give 1024, 500 give 2000. The empty `types` block with one default type gives the
// feed file that content type whatever its name.
std::string nginxConfig(const std::filesystem::path& prefix, int port, const Options& options)
{
    const std::string p = prefix.string();
    // As the service: kept-alive connections for 5 s and up to 1,000
    // requests each; no access log, as the service keeps none either.
    return "daemon off;\n"
           "worker_processes auto;\n"
           "pid "
         + p
         + "/nginx.pid;\n"
           "error_log "
         + p
         + "/error.log warn;\n"
           "events { worker_connections "
         + std::to_string(std::max(1024, options.clients * 4))
         + "; }\n"
           "http {\n"
           "  access_log off;\n"
           "  client_body_temp_path "
         + p
         + "/body;\n"
           "  proxy_temp_path "
         + p
         + "/proxy;\n"
           "  fastcgi_temp_path "
         + p
         + "/fastcgi;\n"
           "  uwsgi_temp_path "
         + p
         + "/uwsgi;\n"
           "  scgi_temp_path "
         + p
         + "/scgi;\n"
           "  types { }\n"
           "  default_type \"text/html; charset=utf-8\";\n"
           "  sendfile on;\n"
           "  keepalive_timeout 5s;\n"
           "  keepalive_requests 1000;\n"
           "  server {\n"
           "    listen 127.0.0.1:"
         + std::to_string(port)
         + ";\n"
           "    root "
         + p
         + "/www;\n"
           "  }\n"
           "}\n";
}

// nginx serving `feed` at the feed's own path from a static file.
class StaticFeedServer {
public:
    // Writes the feed bytes at www plus the feed path, so nginx serves them at the same URL the
    // service answers. The constructor returns early only once nginx answers that URL with exactly
    // these bytes; otherwise ready() stays false.
    StaticFeedServer(const std::string& nginx, const std::filesystem::path& prefix, const std::string& feedPath,
                     const std::string& feed, const Options& options)
    {
        // relative_path drops the leading slash; with an absolute path, the `/` operator would
        // discard the www prefix.
        std::filesystem::create_directories(prefix / "www"
                                            / std::filesystem::path(feedPath).parent_path().relative_path());
        std::ofstream(prefix / "www" / std::filesystem::path(feedPath).relative_path(), std::ios::binary) << feed;
        // The port is chosen before nginx starts because it must be written into the configuration
        // nginx reads at startup.
        port_ = tessaro::test::freeLoopbackPort();
        std::ofstream(prefix / "nginx.conf") << nginxConfig(prefix, port_, options);
        // Started by root, nginx's workers drop to an unprivileged user, who
        // must be able to read the file.
        for (const auto& folder : {prefix.parent_path(), prefix})
            std::filesystem::permissions(folder,
                                         std::filesystem::perms::others_read | std::filesystem::perms::others_exec,
                                         std::filesystem::perm_options::add);
        // Directories need others_exec as well as read to be entered; plain files only need read.
        for (const auto& entry : std::filesystem::recursive_directory_iterator(prefix / "www"))
            std::filesystem::permissions(
                entry.path(),
                std::filesystem::perms::others_read
                    | (entry.is_directory() ? std::filesystem::perms::others_exec : std::filesystem::perms::none),
                std::filesystem::perm_options::add);
        // `-p` sets the prefix nginx resolves relative paths against; `-e` sends its startup
        // errors to the log in the same folder.
        process_ = std::make_unique<tessaro::test::ChildProcess>(
            nginx, std::vector<std::string>{"-p", prefix.string(), "-c", (prefix / "nginx.conf").string(), "-e",
                                            (prefix / "error.log").string()});
        // Polls every 50 ms for up to ten seconds, giving up early if nginx has exited. Comparing
        // the whole body with `feed` also confirms the file landed at the path nginx maps the URL
        // to.
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!process_->hasEnded() && std::chrono::steady_clock::now() < limit) {
            if (loopbackGet(port_, feedPath) == feed) {
                ready_ = true;
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        // Reached on timeout or when nginx exits: prints its output and its error log so the cause
        // can be seen.
        std::cerr << "nginx did not serve the feed:\n" << process_->output();
        std::ifstream errors(prefix / "error.log");
        std::cerr << errors.rdbuf();
    }
    // Stops nginx when the benchmark ends, whether or not it ever became ready.
    ~StaticFeedServer() { process_->stop(std::chrono::seconds(5)); }

    bool ready() const { return ready_; }
    int port() const { return port_; }

private:
    std::unique_ptr<tessaro::test::ChildProcess> process_;
    int port_ = 0;
    bool ready_ = false;
};

// Fills a store, starts the service, then starts nginx with the very feed the service served, so
// both send identical bytes. It then loads each with wrk for the given rounds and reports median
// rates. Any setup failure or failed wrk run returns 1; otherwise it returns 0, even below the
// goal.
int run(const Options& options)
{
    const std::string wrk = findProgram("wrk");
    const std::string nginx = findProgram("nginx");
    if (wrk.empty() || nginx.empty()) {
        std::cerr << "bench_server_feed needs wrk and nginx: run scripts/bench\n";
        return 1;
    }
    TempFolder folder("tessaro-feed-bench");
    if (folder.path().empty()) {
        std::cerr << "cannot make a temporary folder\n";
        return 1;
    }
    const std::filesystem::path dataDirectory = folder.path() / "data";
    std::filesystem::create_directory(dataDirectory);
    if (const std::string error = fillStore(dataDirectory, makeBenchDeals(options.deals, 3), {}); !error.empty()) {
        std::cerr << "cannot fill the store: " << error << "\n";
        return 1;
    }

    StandaloneService service(dataDirectory);
    if (!service.running()) {
        std::cerr << "tessaro-service did not start:\n" << service.log();
        return 1;
    }
    // The same path is requested from the service and used as the file's place under nginx's root.
    const std::string feedPath(client::ServiceEndpoints::dealDataFallback);
    const std::optional<std::string> feed = loopbackGet(service.port(), feedPath);
    if (!feed) {
        std::cerr << "tessaro-service served no feed:\n" << service.log();
        return 1;
    }
    // Built from the service's own answer, so the feed size printed below holds for both servers.
    StaticFeedServer staticFeed(nginx, folder.path() / "nginx", feedPath, *feed, options);
    if (!staticFeed.ready())
        return 1;

    // The deal count printed is capped at 300, whatever --deals asked for.
    std::cout << "Deal feed over loopback: " << options.clients << " kept-alive clients, wrk -t2, " << options.seconds
              << " s per run, " << std::min(options.deals, 300) << " deals, " << feed->size() << " bytes a feed\n";
    std::cout << "round  tessaro-service req/s (latency, bytes/s)   nginx static req/s (latency, bytes/s)\n";
    std::vector<double> ours;
    std::vector<double> theirs;
    long failures = 0;
    // In this loop the service always runs first in a round and nginx second.
    for (int round = 1; round <= options.rounds; ++round) {
        const LoadFigures ourRun = runLoad(wrk, "http://127.0.0.1:" + std::to_string(service.port()) + feedPath,
                                           options.clients, options.seconds);
        const LoadFigures staticRun = runLoad(wrk, "http://127.0.0.1:" + std::to_string(staticFeed.port()) + feedPath,
                                              options.clients, options.seconds);
        // A failed wrk run ends the benchmark without a summary.
        if (!ourRun.ran || !staticRun.ran)
            return 1;
        ours.push_back(ourRun.requestsPerSecond);
        theirs.push_back(staticRun.requestsPerSecond);
        failures += ourRun.failures + staticRun.failures;
        std::printf("%5d  %12.0f (%s, %s)  %16.0f (%s, %s)\n", round, ourRun.requestsPerSecond, ourRun.latency.c_str(),
                    ourRun.transfer.c_str(), staticRun.requestsPerSecond, staticRun.latency.c_str(),
                    staticRun.transfer.c_str());
    }
    // Medians of the per-round rates: with three rounds at 40,000, 42,000 and 45,000 req/s the
    // median is 42,000. A ratio of 0.50 or more meets the goal.
    const double ratio = median(ours) / median(theirs);
    std::printf("median  %11.0f  %23.0f\n", median(ours), median(theirs));
    std::printf("tessaro-service / nginx: %.2f (goal: at least 0.50)%s\n", ratio,
                ratio >= 0.5 ? "" : "  BELOW THE GOAL");
    // Failures are summed over every round of both servers and printed only when there are any.
    if (failures > 0)
        std::printf("failed requests (non-2xx answers and socket errors): %ld\n", failures);
    return 0;
}

} // namespace

// Exits with 2 on bad arguments, otherwise with run's code.
int main(int argc, char* argv[])
{
    const std::optional<Options> options = parseOptions(argc, argv);
    if (!options) {
        std::cerr << "usage: bench_server_feed [--seconds N] [--rounds N] [--clients N] [--deals N]\n";
        return 2;
    }
    return run(*options);
}
