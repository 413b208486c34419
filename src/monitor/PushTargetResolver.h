#pragma once

#include "settings/Settings.h"
#include "monitor/MonitorEntry.h"

#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace tessaro::monitor {

/// Where resolving a typed push key has got to.
enum class PushTargetOutcome {
    Resolved,      ///< `target` is the push target to store
    NeedsTest,     ///< no stored target holds the key: a binding test decides
    Unresolved,    ///< the key gives no usable target
    Malformed,     ///< the key is not of the shape its push service issues: nothing was sent
    UnknownUid,    ///< WxPusher knows no such uid
    NotSubscribed, ///< the WxPusher user has not subscribed to the application
};

struct PushTargetResolution {
    PushTargetOutcome outcome = PushTargetOutcome::Unresolved;
    /// The resolved push target, or the working target the steps reached.
    std::string target;

    friend bool operator==(const PushTargetResolution&, const PushTargetResolution&) = default;
};

/// Turns the text of the push-key box into a stored push target: the
/// desktop target for an empty key, a target a rule already stores when it
/// contains the key, or a new 息知, 即时达 or WxPusher target once a test
/// message through that service has been confirmed.
class PushTargetResolver {
public:
    /// `settings` must outlive the resolver.
    explicit PushTargetResolver(const settings::Settings& settings);

    /// "//" followed by the first label of the 息知 service's host name: a
    /// key that contains it is a pasted 息知 push address. Empty when the
    /// setting gives no host, and then no key is taken for one.
    const std::string& xizhiMarker() const { return xizhiMarker_; }

    /// The steps that send nothing: an empty key is the desktop target, a
    /// pasted stored form gives up its channel name, a pasted 息知 address
    /// its last path segment, and the first stored target (top to bottom)
    /// that contains what is left is taken whole; a stored target that is
    /// bent (isBentPushTarget) is never taken. NeedsTest otherwise, and
    /// Malformed when the key the test would send is not of the shape its
    /// push service issues; an empty working target is Unresolved, since
    /// every stored target would contain it.
    PushTargetResolution resolveWithoutTest(std::string_view key, const std::vector<MonitorEntry>& entries) const;

    /// The binding test for a key that resolveWithoutTest left at NeedsTest
    /// with `workingTarget`: one test message through the service the key
    /// belongs to, and its reply read. Blocks until the reply is in; any
    /// thread may call.
    PushTargetResolution bindingTest(std::string_view key, std::string_view workingTarget,
                                     std::stop_token stop = {}) const;

    /// Both, for a caller that may block.
    PushTargetResolution resolve(std::string_view key, const std::vector<MonitorEntry>& entries) const;

private:
    bool isXizhiAddress(std::string_view key) const;
    // Whether the key the binding test would send for `key` and the working
    // target is of the shape its push service issues.
    bool testedKeyIsWellFormed(std::string_view key, std::string_view workingTarget) const;

    const settings::Settings& settings_;
    std::string xizhiMarker_;
};

} // namespace tessaro::monitor
