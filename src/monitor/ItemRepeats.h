#pragma once

#include "monitor/FeedDeal.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessaro::settings {
class Settings;
} // namespace tessaro::settings

namespace tessaro::monitor {

struct RuleView;

/// The file in the data directory that keeps which items each rule alerted,
/// so a restart does not alert an item again.
inline constexpr std::string_view AlertedItemsFile = "AlertedItems.json";

/// When a rule alerts an item it alerted already: within `windowHours` of
/// that alert, only for a price at least `dropPercent` below the price it
/// alerted at. A window of 0 hours alerts every post, as before.
struct RepeatLimits {
    static constexpr int DefaultWindowHours = 72;
    static constexpr double DefaultDropPercent = 5;

    int windowHours = DefaultWindowHours;
    double dropPercent = DefaultDropPercent;

    /// The settings RepeatWindowHours (a whole number of hours from 0 to
    /// 8760) and RepeatDrop (a percentage from 0 to 100, "5", "2.5" or "5%");
    /// anything else gives the default.
    static RepeatLimits fromSettings(const settings::Settings& settings);
    /// A RepeatDrop value as a percentage from 0 to 100; none when it is
    /// not one.
    static std::optional<double> readDrop(std::string_view text);
    std::int64_t windowMs() const { return std::int64_t{windowHours} * 3'600'000; }
};

/// The item a feed deal stands for (client::itemKey of its direct link, else
/// of its deal link), as the service's price history keys it; empty for a
/// deal with neither link, which is an item of its own.
std::string dealItem(const FeedDeal& deal);

/// What a rule last alerted for an item: the price as read (none when the
/// deal showed none) and when, in milliseconds since the epoch.
struct ItemAlert {
    std::optional<double> price;
    std::int64_t at = 0;
    friend bool operator==(const ItemAlert&, const ItemAlert&) = default;
};

/// Whether a post of an item at `price` alerts a rule whose last alert for
/// that item was `last`, at `now`: always when there was none or it is
/// outside the window; inside it only when both prices are known and the
/// new one is lower by at least the drop.
bool alertsAgain(const std::optional<ItemAlert>& last, std::optional<double> price, std::int64_t now,
                 const RepeatLimits& limits);

/// A post of an item on a deal site.
struct SiteSighting {
    std::string site;
    std::optional<double> price;
};

/// The line that names the other sites an item was seen on, with their
/// prices: "同款：白菜哦 ¥89.9，值值值 ¥92". Sites other than `ownSite`, the
/// first sighting given for each (give the newest first), lowest price first
/// (a site without a price last); empty when there is none.
std::string sameItemLine(std::string_view ownSite, const std::vector<SiteSighting>& seen);

/// The key the program keeps a monitor-list rule's alerts under: a digest
/// of its cells, so an edited rule is a new rule and the file holds no push key.
std::string ruleKey(const RuleView& rule);

/// What each rule of the program's monitor list alerted, per item, kept in
/// a file (written atomically) so that a restart alerts nothing twice.
/// Alerts older than the window are forgotten when it is saved. Thread-safe.
class AlertedItems {
public:
    /// Milliseconds since the epoch; tests replace it.
    using WallClock = std::function<std::int64_t()>;
    static std::int64_t systemClock();

    /// Reads what `file` kept (nothing when it is missing or unreadable); an
    /// empty path keeps everything in memory only.
    AlertedItems(RepeatLimits limits, std::filesystem::path file, WallClock clock = systemClock);
    AlertedItems(const AlertedItems&) = delete;
    AlertedItems& operator=(const AlertedItems&) = delete;

    const RepeatLimits& limits() const { return limits_; }
    std::int64_t now() const { return clock_(); }

    /// Whether a post of `item` at `price` alerts the rule `rule` now; when
    /// it does, it is remembered as the rule's last alert for the item.
    bool admit(std::string_view rule, std::string_view item, std::optional<double> price);
    std::optional<ItemAlert> last(std::string_view rule, std::string_view item) const;
    /// Writes the file when something changed since it was read or written.
    void save();

private:
    void load();

    RepeatLimits limits_;
    std::filesystem::path file_;
    WallClock clock_;
    mutable std::mutex mutex_;
    std::map<std::string, ItemAlert, std::less<>> alerts_; // by rule key, "\n", item
    bool changed_ = false;
};

} // namespace tessaro::monitor
