/*
 * Turns the push-key text a user types into a stored push target. resolveWithoutTest runs the
 * steps that send nothing: the desktop target for an empty key, stripping a stored channel prefix
 * or a 息知 address path, reusing a target some rule already stores, and checking the key's shape.
 * It leaves NeedsTest with a working target, and bindingTest then sends one test message through
 * 息知, 即时达 or WxPusher, picked from the key and that working target, and maps the reply to an
 * outcome. resolve runs the two in order.
 */
#include "monitor/PushTargetResolver.h"

#include "monitor/MonitorAlert.h"
#include "notify/PushChannels.h"
#include "notify/PushKey.h"
#include "util/text/TextCutting.h"

namespace tessaro::monitor {

namespace {

// The test messages of the binding test.
constexpr std::string_view BindingTitle = "成功绑定推送";
constexpr std::string_view BindingText = "推送成功";
constexpr std::string_view WxPusherTestContent = "推送测试";
constexpr std::string_view WxPusherTestSummary = "推送测试成功";

PushTargetResolution resolved(std::string target)
{
    return {PushTargetOutcome::Resolved, std::move(target)};
}

} // namespace

PushTargetResolver::PushTargetResolver(const settings::Settings& settings) : settings_(settings)
{
    const std::string host = settings_.xizhiBaseAddress().host;
    // Takes the host's first label: a host "a.b.c" gives the marker "//a", and a host with no dot
    // is used whole.
    const std::string label = host.substr(0, host.find('.'));
    if (!label.empty())
        xizhiMarker_ = "//" + label;
}

bool PushTargetResolver::isXizhiAddress(std::string_view key) const
{
    // With no marker, no key counts as a 息知 address.
    return !xizhiMarker_.empty() && util::containsText(key, xizhiMarker_);
}

bool PushTargetResolver::testedKeyIsWellFormed(std::string_view key, std::string_view workingTarget) const
{
    // Routes the same way as bindingTest, so Malformed is judged on exactly the key the test would
    // send.
    if (isXizhiAddress(key))
        return notify::isWellFormedPushKey(util::textRightOf(key, "/"));
    if (!util::containsText(workingTarget, "UID_"))
        return notify::isWellFormedPushKey(workingTarget);
    return notify::isWellFormedWxPusherUid("UID_" + util::textRightOf(workingTarget, "UID_", true));
}

PushTargetResolution PushTargetResolver::resolveWithoutTest(std::string_view key,
                                                            const std::vector<MonitorEntry>& entries) const
{
    // An empty key and the literal desktop target both resolve to the desktop target.
    if (key.empty() || key == DesktopPushTarget)
        return resolved(std::string(DesktopPushTarget));

    std::string target(key);
    // A target pasted in its stored form gives up its channel name.
    if (util::containsText(target, "|"))
        target = util::textRightOf(target, "|", true);
    // A pasted 息知 push address: its key is the last path segment.
    if (isXizhiAddress(key))
        target = util::textRightOf(key, "/");

    // Nothing is left of the key ("即时达|", an address ending in "/"): an
    // empty text lies inside every stored target, so the scan below would
    // hand out the first rule's target for it.
    if (target.empty())
        return {PushTargetOutcome::Unresolved, target};

    // A bent target (kept from Config.data) is never handed on to a new rule.
    for (const MonitorEntry& entry : entries)
        if (util::containsText(entry.pushTarget, target) && !isBentPushTarget(entry.pushTarget))
            return resolved(entry.pushTarget);
    // A malformed key is reported before anything is sent.
    if (!testedKeyIsWellFormed(key, target))
        return {PushTargetOutcome::Malformed, target};
    return {PushTargetOutcome::NeedsTest, target};
}

PushTargetResolution PushTargetResolver::bindingTest(std::string_view key, std::string_view workingTarget,
                                                     std::stop_token stop) const
{
    if (workingTarget.empty())
        return {PushTargetOutcome::Unresolved, std::string(workingTarget)};

    if (isXizhiAddress(key)) {
        const std::string xizhiKey = util::textRightOf(key, "/");
        // An address ending in "/" leaves an empty key, and nothing is sent for it.
        if (xizhiKey.empty())
            return {PushTargetOutcome::Unresolved, xizhiKey};
        const std::string reply = notify::pushXizhi(settings_, xizhiKey, BindingTitle, BindingText, stop);
        if (notify::xizhiAccepted(reply))
            return resolved("息知|" + xizhiKey);
        return {PushTargetOutcome::Unresolved, xizhiKey};
    }

    // A working target without "UID_" is sent as a 即时达 key.
    if (!util::containsText(workingTarget, "UID_")) {
        const std::string reply = notify::pushJishida(settings_, workingTarget, BindingTitle, BindingText, stop);
        if (notify::jishidaAccepted(reply))
            return resolved("即时达|" + std::string(workingTarget));
        return {PushTargetOutcome::Unresolved, std::string(workingTarget)};
    }

    // The uid is rebuilt from the working target just as testedKeyIsWellFormed does, so the shape
    // checked is the shape sent.
    const std::string uid = "UID_" + util::textRightOf(workingTarget, "UID_", true);
    const std::string reply = notify::pushWxPusher(settings_, uid, WxPusherTestContent, WxPusherTestSummary, "", stop);
    switch (notify::wxPusherOutcome(reply)) {
    case notify::WxPusherOutcome::UnknownUid:
        return {PushTargetOutcome::UnknownUid, uid};
    case notify::WxPusherOutcome::NotSubscribed:
        return {PushTargetOutcome::NotSubscribed, uid};
    case notify::WxPusherOutcome::Accepted:
        return resolved("WxPusher|" + uid);
    case notify::WxPusherOutcome::Failed:
        // A failed send falls through to Unresolved, with the uid as the working target.
        break;
    }
    return {PushTargetOutcome::Unresolved, uid};
}

PushTargetResolution PushTargetResolver::resolve(std::string_view key, const std::vector<MonitorEntry>& entries) const
{
    PushTargetResolution resolution = resolveWithoutTest(key, entries);
    if (resolution.outcome == PushTargetOutcome::NeedsTest)
        resolution = bindingTest(key, resolution.target);
    return resolution;
}

} // namespace tessaro::monitor
