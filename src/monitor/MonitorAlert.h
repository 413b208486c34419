#pragma once

#include "monitor/FeedDeal.h"

#include <functional>
#include <stop_token>
#include <string>
#include <string_view>

namespace tessaro::settings {
class Settings;
} // namespace tessaro::settings

namespace tessaro::monitor {

/// The line end between the lines of an alert body.
inline constexpr std::string_view AlertLineEnd = "\r\n";

/// The title of a phone alert: the rule's words and " 有新的优惠信息".
std::string alertTitle(std::string_view words);

/// The body of a phone alert, lines joined by CR LF with none after the last:
/// the title; the description when there is one; the price (also when
/// empty); `sameItem` (the other sites' posts of the item, sameItemLine) when
/// not empty; each coupon entry that is not empty, as the feed gives it; then
/// "商品链接：" and on the next line the direct link.
std::string alertBody(const FeedDeal& deal, std::string_view sameItem = {});

/// What a link found in an alert body becomes: the converted link, with
/// "\r\n口令：" and the shop password when there is one; the password alone
/// when the service gave no link or one that is not http or https; empty (the link stays) when it gave
/// neither. Called once per link.
using AlertLinkConverter = std::function<std::string(const std::string& link)>;

/// `body` with the links found by the pattern "[a-zA-z]+://[^\s]*" (case
/// ignored) converted, the first 20 of them: the matches are all found
/// first, then each in turn replaces its first occurrence in the body as it
/// stands by then.
std::string convertAlertLinks(std::string body, const AlertLinkConverter& convert);

/// The replacement of one link from the service's converted link and shop
/// password, as AlertLinkConverter describes it.
std::string alertLinkReplacement(std::string_view convertedLink, std::string_view password);

/// The link of a WxPusher alert: what follows the last "商品链接：" of the
/// body, starting with its CR LF.
std::string alertLink(std::string_view body);

/// A phone alert as it is sent.
struct Alert {
    std::string title;
    std::string body;
};

/// The phone alert for a deal a rule with `words` took: alertTitle of the
/// words, and alertBody of the deal with its links converted by `convert`
/// (convertAlertLinks), with `sameItem` as alertBody places it. The monitoring pass and the service's own monitoring
/// both alert through this, so a phone gets the same text from either.
Alert composeAlert(std::string_view words, const FeedDeal& deal, const AlertLinkConverter& convert,
                   std::string_view sameItem = {});

/// Whether a push target names one of the three push services.
bool isPushChannel(std::string_view pushTarget);

/// The channel of a push target: what comes before its first "|" (empty
/// when it has none).
std::string_view pushChannel(std::string_view pushTarget);

/// Whether a push target names one of the three push services and an
/// address of the shape that service issues (notify::isWellFormedPushAddress):
/// the only targets an alert is ever sent to.
bool isSendablePushTarget(std::string_view pushTarget);

/// Whether a push target names a push service but an address that service
/// never issues ("即时达|K1&head=x", "息知|../admin"): such a target could
/// reach another address or another key than its own, so it is refused
/// wherever a rule comes in and never sent to.
bool isBentPushTarget(std::string_view pushTarget);

/// What became of an alert handed to deliverAlert.
enum class AlertDelivery {
    NoChannel, ///< the target names no push service: nothing was sent
    Refused,   ///< the target is bent (isBentPushTarget): nothing was sent
    Failed,    ///< the request got no reply
    Answered,  ///< the push service answered (what it said is not judged)
};

/// Sends an alert through the channel named before the first "|" of a push
/// target, to the address after it: 息知, 即时达 or WxPusher. Any other
/// channel, a target without "|", or a bent one sends nothing. WxPusher shows its
/// message as HTML, so the body goes to it HTML-escaped.
AlertDelivery deliverAlert(const settings::Settings& settings, std::string_view pushTarget, const std::string& title,
                           const std::string& body, std::stop_token stop = {});

/// deliverAlert with the reply ignored. Returns whether a message was sent
/// (or tried: a failed request counts).
bool sendAlert(const settings::Settings& settings, std::string_view pushTarget, const std::string& title,
               const std::string& body, std::stop_token stop = {});

} // namespace tessaro::monitor
