#pragma once

#include "settings/Settings.h"
#include "monitor/PushHold.h"
#include "server/ServiceClock.h"
#include "server/ServiceConfig.h"
#include "server/ServiceLog.h"
#include "server/http/ServiceMetrics.h"
#include "server/store/ServiceStore.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <stop_token>
#include <thread>

namespace tessaro::server {

class RuleIndex;

/// The service's own monitoring: it looks at the deals stored since its last
/// look, matches them against every uploaded rule that pushes to a phone
/// (not a program's own monitor list, shared only for its words: that
/// program pushes for it itself), and pushes each deal once per rule through
/// the program's push channels, with the monitoring pass's own matching and
/// alert text, so a phone is alerted with no desktop program running. Links in an alert are converted
/// by the service's own conversion templates.
///
/// A push is recorded in the store before it is sent, and only the caller
/// that recorded it sends: several monitors on one database (or one monitor
/// after a restart) never push a deal twice for one rule. A push whose
/// request fails is not tried again. Pushes are counted in the metrics by
/// channel and outcome ("sent", "failed", "held"); the log never holds a
/// push key. Pushes in the quiet hours or over the hourly cap are held and
/// go out as one digest per target afterwards, as the program's own do.
/// Whatever the rules and machine ids, one push target hears at most
/// MaxPushesPerTargetPerHour pushes in an hour of the clock from every
/// process on the database together, counted in the store; a push past it
/// is dropped ("capped"). A rule whose push target is bent
/// (monitor::isBentPushTarget) is never matched.
class ServerMonitor {
public:
    struct Options {
        /// The push services' addresses and TlsCaFile, as the program reads them.
        settings::Settings settings;
        /// The conversion templates of the service's link conversion.
        ServiceConfig config;
        /// How long the monitor waits between looks when not woken: two
        /// queries that find nothing new cost the database next to nothing.
        std::chrono::milliseconds interval{2000};
        /// Deals read from the store at a time.
        int batchSize = 1000;
        /// Where the pushes held for the quiet hours or over the hourly cap
        /// (QuietHours, MaxPushesPerHour) outlive a restart; empty: memory only.
        std::filesystem::path heldPushesFile;
    };

    /// What one look did.
    struct Look {
        int deals = 0;   ///< deals looked at
        int matches = 0; ///< (rule, deal) pairs the rules took
        int sent = 0;    ///< pushes this monitor sent and got a reply to
        int failed = 0;  ///< pushes this monitor sent that got no reply
        int held = 0;    ///< pushes held for a digest
        int capped = 0;  ///< pushes dropped over MaxPushesPerTargetPerHour
        int digests = 0; ///< digests of held pushes sent
        bool storeFailed = false;
    };

    /// The deals the feed holds, newest first: a monitor's first look starts
    /// with them, as the program's first pass takes every deal of the feed.
    static constexpr int FirstLookDeals = 300;

    /// How far below the highest deal id looked at a look reads again. On
    /// PostgreSQL, processes storing deals at once take ids in one order and
    /// commit in another, so a deal may show up below ids already seen; the
    /// deals of this window that were looked at are skipped.
    static constexpr std::int64_t LateDealWindow = 300;

    /// `store`, `log`, `metrics` and `clock` must outlive the monitor; the
    /// times it records and its waits between looks are the clock's.
    ServerMonitor(ServiceStore& store, ServiceLog& log, ServiceMetrics& metrics, ServiceClock& clock, Options options);
    /// Stops the loop.
    ~ServerMonitor();
    ServerMonitor(const ServerMonitor&) = delete;
    ServerMonitor& operator=(const ServerMonitor&) = delete;

    /// Starts looking on a thread of its own, every `interval` and whenever
    /// woken. Does nothing when already started.
    void start();
    /// Ends the loop: a push being sent is finished first. Any thread.
    void stop();
    /// Looks now (new deals were stored); any thread.
    void wake();

    /// One look on the caller's thread: every deal stored since the last
    /// look, in the order stored. Only the loop or a test calls this, never
    /// both at once.
    Look lookOnce(std::stop_token stop = {});

private:
    void run(std::stop_token stop);
    StoreTime now() const { return clock_.now(); }
    // Pushes `deal` for the rules of `index` that take it; false when the
    // store failed (the deal is then looked at again next time).
    // `later` are the deals of the same look stored after it, with their
    // items (monitor::dealItem): a rule waits for a cheaper post of the item
    // among them.
    bool pushDeal(const StoredDeal& deal, std::span<const StoredDeal> later, std::span<const std::string> laterItems,
                  const RuleIndex& index, Look& look, std::stop_token stop);
    // Logs once per target and hour that `target` reached the cap.
    void tellCapped(const std::string& target, const StoredRule& rule, std::int64_t hour);

    ServiceStore& store_;
    ServiceLog& log_;
    ServiceMetrics& metrics_;
    ServiceClock& clock_;
    Options options_;
    monitor::PushHold hold_;
    // Deals at or below this id are never looked at (those before the first
    // look's); unknown until the first look.
    std::optional<std::int64_t> floorId_;
    std::int64_t highestId_ = 0;      // the highest deal id looked at
    std::set<std::int64_t> lookedAt_; // ids looked at within the window
    // The hour, and the channels of the targets told of in the log as capped
    // in it with their rule, so an attack on a target logs a line, not a
    // line per push.
    std::int64_t cappedHour_ = -1;
    std::set<std::string, std::less<>> cappedTold_;

    std::mutex mutex_; // guards woken_ and the wake-up wait
    std::condition_variable_any wakeUp_;
    bool woken_ = false;
    std::jthread loop_;
};

} // namespace tessaro::server
