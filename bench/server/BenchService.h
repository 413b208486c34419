#pragma once

// What the service's load and memory benchmarks share: a temporary data
// directory, a store filled with made-up but realistic deals and rules, the
// standalone tessaro-service started on it as an operator would start it,
// and the figures a process's /proc entry gives.

#include "monitor/FeedDeal.h"
#include "server/store/StoreRecords.h"

#include "support/ChildProcess.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace tessaro::server::bench {

/// A fresh folder under the temporary directory, removed with everything in
/// it when this ends.
class TempFolder {
public:
    explicit TempFolder(const std::string& prefix);
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    /// Empty when no folder could be made.
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

/// `count` deals as the six sites list them: a brand and goods in a long
/// title, a description, a price, a shop, links and coupons.
std::vector<monitor::FeedDeal> makeBenchDeals(int count, unsigned seed);

/// `perMachine` rules for each of `machines` machine ids, on the same words
/// as makeBenchDeals, so that a deal is taken by a few dozen rules of
/// 20,000. Three rules in four push to a phone.
std::vector<StoredRule> makeBenchRules(int machines, int perMachine, unsigned seed);

/// Settings.ini for a benchmark's service: every deal site and push service
/// at a loopback port where nothing listens (nothing leaves the machine) and
/// no per-client request bound, since every load client comes from one
/// address.
std::string benchSettingsText();

/// Stores `deals` (first seen one millisecond apart, in batches, as scrapes
/// add them) and `rules` in the SQLite store of `dataDirectory`. An error
/// text, or empty.
std::string fillStore(const std::filesystem::path& dataDirectory, const std::vector<monitor::FeedDeal>& deals,
                      const std::vector<StoredRule>& rules);

/// Makes an access key named `name` in the SQLite store of `dataDirectory`
/// and gives it; empty when it could not be made.
std::string addAccessKey(const std::filesystem::path& dataDirectory, const std::string& name);

/// The standalone tessaro-service on a data directory, listening on a
/// loopback port it chose.
class StandaloneService {
public:
    /// Starts the program and waits until it listens; running() tells.
    explicit StandaloneService(const std::filesystem::path& dataDirectory);
    /// Ends the program with SIGTERM.
    ~StandaloneService();

    bool running() const { return port_ > 0; }
    int port() const { return port_; }
    pid_t pid() const { return process_->pid(); }
    /// What the program logged so far.
    std::string log() const { return process_->output(); }

private:
    std::unique_ptr<tessaro::test::ChildProcess> process_;
    int port_ = 0;
};

/// The body of GET `path` on the loopback `port` when answered with 200.
std::optional<std::string> loopbackGet(int port, const std::string& path);

/// A field of /proc/PID/status in kB ("VmHWM", "VmRSS"); -1 when unknown.
long statusKilobytes(pid_t pid, const std::string& field);

/// The path of `program` on PATH, or in the system folders root's PATH has
/// and a user's may not (nginx is in /usr/sbin); empty when there is none.
std::string findProgram(const std::string& program);

/// What one run of wrk measured.
struct LoadFigures {
    double requestsPerSecond = 0;
    std::string latency;  ///< wrk's average latency text
    std::string transfer; ///< wrk's bytes per second text
    long failures = 0;    ///< answers other than 2xx/3xx, and socket errors
    bool ran = false;
};

/// Runs wrk on `url` with two threads, `clients` kept-alive connections for
/// `seconds`, and `header` ("Name: value") on every request when not empty.
LoadFigures runLoad(const std::string& wrk, const std::string& url, int clients, int seconds,
                    const std::string& header = {});

double median(std::vector<double> values);

} // namespace tessaro::server::bench
