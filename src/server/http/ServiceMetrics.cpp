/*
 * Collects service counters, per-endpoint request duration histograms and per-site health under
 * one mutex, and writes them, with gauges the caller supplies, as Prometheus text exposition. The
 * count and time methods only update maps. exposition reads them all while holding the lock, then
 * adds the build version and the passed-in store gauges. Labelled series come out in map order.
 */
#include "server/http/ServiceMetrics.h"

#include <charconv>

namespace tessaro::server {

namespace {

// Escapes label values for the exposition format: a backslash or double quote gets a leading
// backslash, and a newline becomes backslash-n; a"b is written a\"b.
std::string labelValue(std::string_view value)
{
    std::string out;
    for (const char c : value) {
        if (c == '\\' || c == '"')
            out += '\\';
        if (c == '\n')
            out += "\\n";
        else
            out += c;
    }
    return out;
}

// Writes one counter family: its HELP and TYPE lines, then one sample per label pair in the map's
// sorted order, with first and second as the label names.
void writeCounter(std::string& out, std::string_view name, std::string_view help, std::string_view first,
                  std::string_view second, const std::map<std::pair<std::string, std::string>, std::uint64_t>& values)
{
    out.append("# HELP ").append(name).append(" ").append(help).append("\n");
    out.append("# TYPE ").append(name).append(" counter\n");
    for (const auto& [labels, count] : values) {
        out.append(name).append("{").append(first).append("=\"").append(labelValue(labels.first));
        out.append("\",").append(second).append("=\"").append(labelValue(labels.second)).append("\"} ");
        out.append(std::to_string(count)).append("\n");
    }
}

// A counter without labels: one sample after its HELP and TYPE lines.
void writePlainCounter(std::string& out, std::string_view name, std::string_view help, std::uint64_t value)
{
    out.append("# HELP ").append(name).append(" ").append(help).append("\n");
    out.append("# TYPE ").append(name).append(" counter\n");
    out.append(name).append(" ").append(std::to_string(value)).append("\n");
}

void writeGauge(std::string& out, std::string_view name, std::string_view help, std::int64_t value)
{
    out.append("# HELP ").append(name).append(" ").append(help).append("\n");
    out.append("# TYPE ").append(name).append(" gauge\n");
    out.append(name).append(" ").append(std::to_string(value)).append("\n");
}

// Writes only the HELP and TYPE lines, for families whose samples the caller writes itself.
void writeHelp(std::string& out, std::string_view name, std::string_view type, std::string_view help)
{
    out.append("# HELP ").append(name).append(" ").append(help).append("\n");
    out.append("# TYPE ").append(name).append(" ").append(type).append("\n");
}

// A number as the exposition format writes it: shortest form, no locale.
std::string number(double value)
{
    char text[32];
    const auto [end, error] = std::to_chars(text, text + sizeof text, value);
    // to_chars gives the shortest text that reads back as the same double, without locale; on
    // failure the sample reads 0.
    return error == std::errc() ? std::string(text, end) : std::string("0");
}

} // namespace

ServiceMetrics::ServiceMetrics(std::string version) : version_(std::move(version))
{
}

void ServiceMetrics::timeRequest(std::string_view endpoint, std::chrono::nanoseconds duration)
{
    // Durations are kept in seconds, the base unit the metric name states.
    const double seconds = std::chrono::duration<double>(duration).count();
    std::lock_guard lock(mutex_);
    Durations& durations = durations_[std::string(endpoint)];
    ++durations.count;
    durations.sum += seconds;
    // Only the first bucket whose bound is at or above the duration is incremented. A longer
    // duration lands in no bucket and shows only in count and sum, which the +Inf bucket reports.
    // exposition later makes the bucket counts cumulative.
    for (std::size_t i = 0; i < DurationBuckets.size(); ++i) {
        if (seconds <= DurationBuckets[i]) {
            ++durations.buckets[i];
            break;
        }
    }
}

void ServiceMetrics::setSiteHealth(std::string_view site, std::int64_t lastSuccessMs, int failureStreak)
{
    std::lock_guard lock(mutex_);
    siteHealth_[std::string(site)] = {lastSuccessMs, failureStreak};
}

void ServiceMetrics::countLeases(int change)
{
    std::lock_guard lock(mutex_);
    // A negative change lowers the count.
    leases_ += change;
}

void ServiceMetrics::countRequest(std::string_view endpoint, int status)
{
    std::lock_guard lock(mutex_);
    // The status is kept as text, so exposition prints it as a label value directly.
    ++requests_[{std::string(endpoint), std::to_string(status)}];
}

void ServiceMetrics::countScrape(std::string_view site, std::string_view outcome)
{
    std::lock_guard lock(mutex_);
    ++scrapes_[{std::string(site), std::string(outcome)}];
}

void ServiceMetrics::countPush(std::string_view channel, std::string_view outcome)
{
    std::lock_guard lock(mutex_);
    ++pushes_[{std::string(channel), std::string(outcome)}];
}

void ServiceMetrics::countMonitorLook()
{
    std::lock_guard lock(mutex_);
    ++monitorLooks_;
}

void ServiceMetrics::countRefusedConnection(std::string_view reason, std::uint64_t count)
{
    std::lock_guard lock(mutex_);
    // A reason seen for the first time starts at count; a later call adds to it.
    const auto found = refusedConnections_.find(reason);
    if (found == refusedConnections_.end())
        refusedConnections_.emplace(std::string(reason), count);
    else
        found->second += count;
}

std::uint64_t ServiceMetrics::refusedConnections(std::string_view reason) const
{
    std::lock_guard lock(mutex_);
    const auto found = refusedConnections_.find(reason);
    return found == refusedConnections_.end() ? 0 : found->second;
}

std::uint64_t ServiceMetrics::requests(std::string_view endpoint, int status) const
{
    std::lock_guard lock(mutex_);
    // A pair never counted reads 0.
    const auto found = requests_.find({std::string(endpoint), std::to_string(status)});
    return found == requests_.end() ? 0 : found->second;
}

std::string ServiceMetrics::exposition(const Gauges& gauges) const
{
    std::string out;
    {
        // The lock covers every map and counter read below, so one scrape reads them all at a
        // single moment.
        std::lock_guard lock(mutex_);
        writeCounter(out, "tessaro_requests_total", "Requests answered, by endpoint and status.", "endpoint", "status",
                     requests_);
        writeCounter(out, "tessaro_scrapes_total", "Deal site requests, by site and outcome.", "site", "outcome",
                     scrapes_);
        writeCounter(out, "tessaro_pushes_total", "Alerts pushed, by channel and outcome.", "channel", "outcome",
                     pushes_);
        writePlainCounter(out, "tessaro_monitor_looks_total",
                          "Looks the push monitoring finished at every deal stored since its last.", monitorLooks_);

        writeHelp(out, "tessaro_request_duration_seconds", "histogram", "Time to answer a request, by endpoint.");
        for (const auto& [endpoint, durations] : durations_) {
            const std::string labels = "endpoint=\"" + labelValue(endpoint) + "\"";
            // below adds up the buckets as they are written, which gives the cumulative counts the
            // format requires: counts 3, 0, 2 are written 3, 3, 5, and the +Inf bucket then equals
            // count.
            std::uint64_t below = 0;
            for (std::size_t i = 0; i < DurationBuckets.size(); ++i) {
                below += durations.buckets[i];
                out.append("tessaro_request_duration_seconds_bucket{").append(labels).append(",le=\"");
                out.append(number(DurationBuckets[i])).append("\"} ").append(std::to_string(below)).append("\n");
            }
            out.append("tessaro_request_duration_seconds_bucket{").append(labels).append(",le=\"+Inf\"} ");
            out.append(std::to_string(durations.count)).append("\n");
            out.append("tessaro_request_duration_seconds_sum{").append(labels).append("} ");
            out.append(number(durations.sum)).append("\n");
            out.append("tessaro_request_duration_seconds_count{").append(labels).append("} ");
            out.append(std::to_string(durations.count)).append("\n");
        }

        writeHelp(out, "tessaro_site_last_success_seconds", "gauge",
                  "When each deal site last answered a scrape (Unix time; 0: never).");
        for (const auto& [site, health] : siteHealth_) {
            out.append("tessaro_site_last_success_seconds{site=\"").append(labelValue(site)).append("\"} ");
            // Milliseconds become whole seconds by truncating division; a stored 0 stays 0, the
            // value the help text gives for never.
            out.append(std::to_string(health.lastSuccessMs / 1000)).append("\n");
        }
        writeHelp(out, "tessaro_site_consecutive_failures", "gauge",
                  "Failed scrapes of each deal site since its last success.");
        for (const auto& [site, health] : siteHealth_) {
            out.append("tessaro_site_consecutive_failures{site=\"").append(labelValue(site)).append("\"} ");
            out.append(std::to_string(health.failureStreak)).append("\n");
        }
        writeGauge(out, "tessaro_leases_held", "Keyword leases this process holds now.", leases_);

        // Written out here rather than with writeCounter, because this family has a single label.
        out.append("# HELP tessaro_connections_refused_total Connections refused or cut off before their request "
                   "was answered, by reason.\n# TYPE tessaro_connections_refused_total counter\n");
        for (const auto& [reason, count] : refusedConnections_)
            out.append("tessaro_connections_refused_total{reason=\"")
                .append(labelValue(reason))
                .append("\"} ")
                .append(std::to_string(count))
                .append("\n");
    }
    // The build info sample is always 1; the version travels in its label.
    writeHelp(out, "tessaro_build_info", "gauge", "The running build: its version.");
    out.append("tessaro_build_info{version=\"").append(labelValue(version_)).append("\"} 1\n");
    // storeUp is written as 1 or 0; the other store gauges are written as given.
    writeGauge(out, "tessaro_store_up", "Whether the store answered this scrape.", gauges.storeUp ? 1 : 0);
    writeGauge(out, "tessaro_deals_stored", "Deals kept in the store.", gauges.dealsStored);
    writeGauge(out, "tessaro_feed_deals", "Deals in the feed served now.", gauges.feedDeals);
    writeGauge(out, "tessaro_rules_stored", "Uploaded rules kept in the store.", gauges.rulesStored);
    writeGauge(out, "tessaro_machines", "Machine ids with uploaded rules.", gauges.machines);
    writeGauge(out, "tessaro_store_bytes", "The store's size on disk (the SQLite file, or the PostgreSQL database).",
               gauges.storeBytes);
    return out;
}

} // namespace tessaro::server
