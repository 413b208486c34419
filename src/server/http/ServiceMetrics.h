#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>

namespace tessaro::server {

/// The service's counters and gauges, written in Prometheus' text format.
/// Requests are counted by endpoint and status and timed by endpoint;
/// scrapes by site and outcome, pushes by channel and outcome, and the push
/// monitoring's looks at the stored deals are counted by whoever performs
/// them. Every label comes from a fixed set (the endpoints, the six sites,
/// the push channels, the outcomes), so no client can make the text grow.
/// Any thread may count at any time.
class ServiceMetrics {
public:
    /// The bounds of the request duration histogram's buckets, in seconds.
    static constexpr std::array<double, 12> DurationBuckets{0.005, 0.01, 0.025, 0.05, 0.1, 0.25,
                                                            0.5,   1,    2.5,   5,    10,  60};

    /// `version`: the build's version, for tessaro_build_info.
    explicit ServiceMetrics(std::string version = "");

    void countRequest(std::string_view endpoint, int status);
    /// A request of `endpoint` took `duration` to answer.
    void timeRequest(std::string_view endpoint, std::chrono::nanoseconds duration);
    void countScrape(std::string_view site, std::string_view outcome);
    void countPush(std::string_view channel, std::string_view outcome);
    /// The push monitoring finished a look at the deals stored since its last.
    void countMonitorLook();
    /// A site's health as its last scrape left it: when it last succeeded
    /// (milliseconds since the epoch, 0 never) and its failures since.
    void setSiteHealth(std::string_view site, std::int64_t lastSuccessMs, int failureStreak);
    /// This process took (+1) or handed back (-1) a keyword lease.
    void countLeases(int change);
    /// A connection was refused or cut off before its request was answered,
    /// for `reason` (one of a fixed set, see ConnectionRefusals); a count of
    /// 0 makes the reason show with 0.
    void countRefusedConnection(std::string_view reason, std::uint64_t count = 1);

    /// The gauges read from the store and the feed at the time of a scrape.
    struct Gauges {
        std::int64_t dealsStored = 0;
        std::int64_t feedDeals = 0;
        std::int64_t rulesStored = 0;
        std::int64_t machines = 0;
        std::int64_t storeBytes = 0;
        bool storeUp = true;
    };
    /// The exposition text: every counter, then the gauges.
    std::string exposition(const Gauges& gauges) const;

    /// How often `endpoint` was answered with `status` so far.
    std::uint64_t requests(std::string_view endpoint, int status) const;
    /// How many connections were refused for `reason` so far.
    std::uint64_t refusedConnections(std::string_view reason) const;

private:
    using Labels = std::pair<std::string, std::string>;
    struct Durations {
        std::array<std::uint64_t, DurationBuckets.size()> buckets{}; // not cumulative
        std::uint64_t count = 0;
        double sum = 0;
    };
    struct Health {
        std::int64_t lastSuccessMs = 0;
        int failureStreak = 0;
    };

    std::string version_;
    mutable std::mutex mutex_;
    std::map<Labels, std::uint64_t> requests_;
    std::map<std::string, Durations> durations_;
    std::map<Labels, std::uint64_t> scrapes_;
    std::map<Labels, std::uint64_t> pushes_;
    std::map<std::string, Health> siteHealth_;
    std::uint64_t monitorLooks_ = 0;
    std::int64_t leases_ = 0;
    std::map<std::string, std::uint64_t, std::less<>> refusedConnections_;
};

} // namespace tessaro::server
