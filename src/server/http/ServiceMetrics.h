#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>

namespace tessaro::server {

/// The service's counters and gauges, written in Prometheus' text format.
/// Requests are counted by endpoint and status; scrapes by site and outcome,
/// pushes by channel and outcome, and the push monitoring's looks at the
/// stored deals are counted by whoever performs them. Any thread may count
/// at any time.
class ServiceMetrics {
public:
    void countRequest(std::string_view endpoint, int status);
    void countScrape(std::string_view site, std::string_view outcome);
    void countPush(std::string_view channel, std::string_view outcome);
    /// The push monitoring finished a look at the deals stored since its last.
    void countMonitorLook();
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
    mutable std::mutex mutex_;
    std::map<Labels, std::uint64_t> requests_;
    std::map<Labels, std::uint64_t> scrapes_;
    std::map<Labels, std::uint64_t> pushes_;
    std::uint64_t monitorLooks_ = 0;
    std::map<std::string, std::uint64_t, std::less<>> refusedConnections_;
};

} // namespace tessaro::server
