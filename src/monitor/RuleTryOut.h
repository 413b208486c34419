#pragma once

#include "controls/ControlState.h"
#include "monitor/DealMatching.h"
#include "monitor/FeedDeal.h"

#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace tessaro::controls {
class ControlState;
class UiDispatcher;
} // namespace tessaro::controls

namespace tessaro::client {
class ServiceClient;
}

namespace tessaro::monitor {

class DealFeed;

/// A rule tried on past deals: what monitoring would have alerted on, and
/// for the deals that hold the rule's words but were not taken, the first
/// test that failed. The rule is tried as if ticked.
struct RuleTryOut {
    struct Failed {
        FeedDeal deal;
        RuleTest test = RuleTest::None;
        std::string priceReading; ///< priceTestText of a failed price test, else empty
    };

    bool fetched = false; ///< false when the service gave no past deals
    std::string problem;  ///< why not, when not fetched
    int dealsTried = 0;   ///< the past deals the rule was tried on
    std::vector<FeedDeal> taken;
    std::vector<Failed> failed;
};

/// Tries a monitor-list row's rule on the deals of a feed, newest first,
/// with the monitoring pass's own matching.
RuleTryOut tryRule(const controls::ReportRow& rule, const DealFeed& deals);

/// The address of the service's past deals for `days` days, on the host of
/// a deal data address; empty when that address has no host.
std::string pastDealsAddress(std::string_view dealDataAddress, int days);

/// Fetches the deals the service first saw within the last `days` days
/// (discovering the service first when no deal data address is known) and
/// tries the rule on them.
RuleTryOut tryRuleOnPastDeals(client::ServiceClient& service, const controls::ReportRow& rule, int days,
                              std::stop_token stop = {});

/// The days of past deals the window's "试一试" tries a rule on.
inline constexpr int WindowTryOutDays = 7;

/// A try-out as the window's message box tells it: the deals the rule
/// would have alerted on and those that failed a test, a failed price test
/// with the price as read ("[最低价] 标题  ¥5 → 5 < 10"), each list cut after
/// `maxListed` deals.
std::string tryOutText(const RuleTryOut& tried, int days, std::size_t maxListed = 20);

/// "试一试" of the monitor list's popup menu: tries the selected rule on the
/// deals of the last WindowTryOutDays days, the window answering meanwhile,
/// and shows what came of it in a message box. UI thread.
void tryMonitorEntry(controls::ControlState& controls, controls::UiDispatcher& ui, client::ServiceClient& service);

} // namespace tessaro::monitor
