#pragma once

#include "monitor/FeedDeal.h"
#include "monitor/ItemRepeats.h"
#include "monitor/MonitorClock.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

namespace tessaro::controls {
class ControlState;
class UiDispatcher;
} // namespace tessaro::controls

namespace tessaro::settings {
class Settings;
} // namespace tessaro::settings

namespace tessaro::search {
class HandoverSlot;
class ResultTable;
} // namespace tessaro::search

namespace tessaro::client {
class ServiceClient;
}

namespace tessaro::links {
class DirectLinkResolver;
}

namespace tessaro::monitor {

/// The status bar's text when the service refused the feed for want of a
/// valid access key.
inline constexpr std::string_view FeedNeedsKeyStatus =
    "云端服务需要有效的访问密钥才能读取优惠，请在 Settings.ini 的 ServiceAccessKey 中填写";

class PushHold;

/// The monitoring pass: fetches the Tessaro deal feed, takes the deals that
/// are new since the previous pass, tests each against every rule of the
/// monitor list, shows each matching deal once as a result row and card, and
/// alerts: a push message per phone rule, one desktop popup per pass for the
/// desktop rules. A rule alerts an item once (AlertedItems): the posts of one
/// shop item on several sites make one alert, at the lowest price of the
/// pass, naming the other sites' prices, and a later post alerts again only
/// when cheaper by the drop; a post no rule alerts makes no card. Keeps lastSeenLink and the popup texts between
/// passes.
///
/// Passes run one at a time on the monitoring worker; the getters may be
/// called from any thread.
/// The file in the data directory that keeps lastSeenLink between runs.
inline constexpr std::string_view LastSeenLinkFile = "LastSeenLink.txt";

class MonitorCycle {
public:
    /// What a pass works with; every reference must outlive the cycle.
    struct Dependencies {
        controls::ControlState& controls;
        controls::UiDispatcher& ui;
        const settings::Settings& settings;
        search::ResultTable& table;
        /// Holds resultLock, shared with the search workers.
        search::HandoverSlot& handover;
        client::ServiceClient& service;
        const links::DirectLinkResolver& resolver;
        MonitorClock clock;
        /// StartTime: milliseconds since the system started when the window
        /// was created. A pass begun within 5000 ms of it first waits 5000 ms.
        /// None for a front end without a window, which has no start-up to
        /// let settle.
        std::optional<std::int64_t> startTime;
        /// Where lastSeenLink outlives the process (LastSeenLinkFile in the
        /// data directory), so a restart alerts on no deal twice; empty: kept
        /// in memory only.
        std::filesystem::path lastSeenFile = {};
        /// Holds the pushes of the quiet hours and those over the hourly
        /// cap, and gives their digests; none sends every push at once.
        PushHold* pushHold = nullptr;
        /// What each rule alerted per item, so that the posts of one item
        /// on several sites alert a rule once (AlertedItemsFile in the data
        /// directory outlives a restart); none keeps it in memory for the
        /// cycle's life, with the limits of the settings.
        AlertedItems* alertedItems = nullptr;
        /// Told, on the pass thread, what went wrong in a pass beyond what
        /// the window shows: a feed that could not be fetched or read, a push
        /// that got no reply. One line of program text that names no push
        /// key; it may quote outside text. Empty: no one is told.
        std::function<void(const std::string&)> notice = {};
    };

    /// How a pass went.
    struct PassReport {
        bool feedRead = false; ///< false when the feed could not be fetched or read
        int dealsTaken = 0;    ///< deals before lastSeenLink
        int rowsAdded = 0;     ///< result rows (and cards) added
        int alertsSent = 0;    ///< push messages sent (not those held for a digest)
        int desktopTally = 0;  ///< alerts of desktop rules

        friend bool operator==(const PassReport&, const PassReport&) = default;
    };

    explicit MonitorCycle(Dependencies deps);
    MonitorCycle(const MonitorCycle&) = delete;
    MonitorCycle& operator=(const MonitorCycle&) = delete;

    /// One pass: the start-up grace, the program's own rules shared with an
    /// embedded service when they changed, discovery when no deal data address is
    /// known (the backup host's fallbacks), the feed fetched and matched.
    /// A feed that cannot be fetched or read changes nothing, lastSeenLink
    /// included, so its deals are not alerted twice. `stop` (the program
    /// ending) abandons the pass; `graceStop` (the box changed) ends the
    /// start-up grace, and a pass whose grace was cut short does nothing,
    /// and later ends the pass's link resolutions, while its alerts still go
    /// out.
    PassReport runMonitorPass(std::stop_token stop, std::stop_token graceStop = {});

    /// The part of a pass after the fetch: the feed in a service reply
    /// (program text) matched against the rules. `linkStop` ends the link
    /// resolutions under way or to come, as `stop` does, but not the pass.
    PassReport matchDealFeed(std::string_view reply, std::stop_token stop, std::stop_token linkStop = {});

    /// The "yuanlianjie" of deal 0 of the last feed read; a pass takes deals
    /// up to the first with this link.
    std::string lastSeenLink() const;
    /// "找到" N "条相关记录" of the last pass with desktop matches.
    std::string popupTitleText() const;
    /// The title of the last deal that matched a desktop rule.
    std::string lastDesktopTitle() const;

private:
    // Puts the deal into the result table at the end and has its card made,
    // unless a row already holds its direct link. Returns whether a row was
    // added.
    bool showDeal(const FeedDeal& deal, std::string_view platform, std::string_view sameItem, std::uint64_t generation,
                  std::stop_token stop);
    // Links resolved during one pass, each once however many rules match
    // the deal that holds it.
    using ResolvedLinks = std::map<std::string, std::string, std::less<>>;
    // Sends the phone alert, unless the push hold keeps it for a digest;
    // returns whether it was sent.
    bool alert(std::string_view pushTarget, std::string_view words, const FeedDeal& deal, std::string_view platform,
               std::string_view sameItem, ResolvedLinks& resolved, std::stop_token stop,
               std::stop_token resolutionStop);

    void keepLastSeenLink(const std::string& link) const;
    void tell(const std::string& notice) const;
    // Tells of a push that got no reply, by its channel alone: what follows
    // the channel in a target is the user's key.
    void tellPushFailed(std::string_view pushTarget) const;
    // matchDealFeed with `fetched` (how the reply came, or empty) added to
    // the notice of a feed that cannot be read.
    PassReport matchFeed(std::string_view reply, std::stop_token stop, std::stop_token linkStop,
                         std::string_view fetched);
    // Tells an embedded service the rules when they differ from what it was
    // last told; pass thread only.
    void shareLocalRules(std::stop_token stop);

    Dependencies deps_;
    std::unique_ptr<AlertedItems> ownAlertedItems_; // when deps_ names none
    std::string sharedRules_;                       // pass thread only
    bool rulesShared_ = false;
    mutable std::mutex mutex_;
    std::string lastSeenLink_;
    std::string popupTitleText_;
    std::string lastDesktopTitle_;
};

} // namespace tessaro::monitor
