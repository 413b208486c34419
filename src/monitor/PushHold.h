#pragma once

#include "monitor/MonitorAlert.h"
#include "monitor/QuietHours.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace tessaro::settings {
class Settings;
} // namespace tessaro::settings

namespace tessaro::monitor {

/// The file in the data directory that keeps held pushes and this hour's
/// push counts, so a restart loses no held push and resets no count.
inline constexpr std::string_view HeldPushesFile = "HeldPushes.json";

/// When phone pushes go out: never inside the quiet window, and at most a
/// number per push target within one hour of the clock.
struct PushLimits {
    /// The default of MaxPushesPerHour.
    static constexpr int DefaultMaxPushesPerHour = 20;

    std::optional<QuietHours> quietHours;
    int maxPushesPerHour = DefaultMaxPushesPerHour;

    /// The settings QuietHours (empty or unusable: no quiet window) and
    /// MaxPushesPerHour (a whole number from 1; anything else: the default).
    static PushLimits fromSettings(const settings::Settings& settings);
};

/// One push that was held back instead of sent.
struct HeldPush {
    std::string target;      ///< the push target, "channel|key"
    std::string title;       ///< the deal's title (the alert body's first line)
    std::string link;        ///< what the alert gave as the deal's link
    std::int64_t heldAt = 0; ///< seconds since the epoch
    bool quiet = false;      ///< held for the quiet window, not for the cap

    friend bool operator==(const HeldPush&, const HeldPush&) = default;
};

/// The one message that sends a target's held pushes.
struct PushDigest {
    std::string target;
    std::string title;
    std::string body;
    std::size_t count = 0; ///< held pushes it carries (all of the target's)
};

/// Holds the phone pushes that fall in the quiet window or over the hourly
/// cap, keeps them in a file, and turns them into one digest per target
/// once the window has ended or the hour has turned. Desktop popups never
/// come here. Thread-safe.
class PushHold {
public:
    /// Seconds since the epoch; tests replace it.
    using WallClock = std::function<std::int64_t()>;
    static std::int64_t systemClock();

    /// Reads what `file` kept (nothing when it is missing or unreadable);
    /// an empty path keeps everything in memory only.
    PushHold(PushLimits limits, std::filesystem::path file, WallClock clock = systemClock);
    PushHold(const PushHold&) = delete;
    PushHold& operator=(const PushHold&) = delete;

    /// Whether an alert to `target` may be sent now: outside the quiet
    /// window and under the cap, it is counted and true comes back;
    /// otherwise it is held (and saved) and false comes back. A target
    /// that names no push service, or a bent one, is always let through
    /// uncounted (nothing is sent for it).
    bool admit(std::string_view target, const Alert& alert);

    /// The digests due now, oldest target first: one per target with held
    /// pushes, once none of them waits any more (the quiet window has ended,
    /// the hour they were held in has passed).
    std::vector<PushDigest> dueDigests() const;

    /// A digest went out: its pushes are forgotten and it counts as one push.
    void digestSent(const PushDigest& digest);

    /// Every push held now, in the order held.
    std::vector<HeldPush> heldPushes() const;

private:
    struct HourCount {
        std::int64_t hourStart = 0;
        int count = 0;
    };
    bool quietAt(std::int64_t time) const;
    void count(const std::string& target, std::int64_t now);
    void load();
    void save() const;

    PushLimits limits_;
    std::filesystem::path file_;
    WallClock clock_;
    mutable std::mutex mutex_;
    std::vector<HeldPush> held_;
    std::map<std::string, HourCount, std::less<>> sent_;
};

/// Sends the digests that are due through their channels; a digest that
/// fails stays held for the next try, and `failed` (when given) is told of
/// it. Returns the digests sent.
int sendDueDigests(PushHold& hold, const settings::Settings& settings, std::stop_token stop = {},
                   const std::function<void(const PushDigest&)>& failed = {});

} // namespace tessaro::monitor
