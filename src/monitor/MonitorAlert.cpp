/*
 * Turns a feed deal into a phone alert and sends it through the push service a "channel|address"
 * target names. composeAlert builds the title and body, then hands the body to convertAlertLinks,
 * which rewrites each link through the caller's converter. deliverAlert splits the target at its
 * first "|", refuses bent targets and calls the matching notify function. The target checks all
 * read the channel through pushChannel and notify::pushServiceNamed.
 */
#include "monitor/MonitorAlert.h"

#include "notify/PushChannels.h"
#include "notify/PushKey.h"
#include "util/text/AsciiText.h"
#include "util/text/CharacterReferences.h"
#include "util/text/RegexMatcher.h"
#include "util/text/TextCutting.h"

#include <optional>
#include <vector>

namespace tessaro::monitor {

namespace {

// alertBody writes this label just before the direct link, and alertLink reads what follows its
// last occurrence, so both depend on the same text.
constexpr std::string_view LinkLabel = "商品链接：";
// The links of an alert body; "A-z" takes in the few signs between the two
// letter ranges, as the pattern always has.
constexpr std::string_view LinkPattern = "[a-zA-z]+://[^\\s]*";

// A deal with more links than this has the rest sent as they stand: each
// conversion may start the hidden browser, and a pass must stay bounded.
constexpr std::size_t MaxConvertedLinks = 20;

// Only a web address goes into a message as a link the user may tap.
bool isWebLink(std::string_view link)
{
    return util::startsWithNoCase(link, "http://") || util::startsWithNoCase(link, "https://");
}

} // namespace

std::string alertTitle(std::string_view words)
{
    return std::string(words) + " 有新的优惠信息";
}

std::string alertBody(const FeedDeal& deal, std::string_view sameItem)
{
    // The label line and the direct link always come last, with no line end after the link, so
    // alertLink returns exactly the link with its leading CR LF.
    std::string body = deal.title;
    body += AlertLineEnd;
    if (!deal.description.empty())
        body.append(deal.description).append(AlertLineEnd);
    body.append(deal.priceText).append(AlertLineEnd);
    if (!sameItem.empty())
        body.append(sameItem).append(AlertLineEnd);
    for (const std::string& coupon : deal.coupons)
        if (!coupon.empty())
            body.append(coupon).append(AlertLineEnd);
    body.append(LinkLabel).append(AlertLineEnd).append(deal.directLink);
    return body;
}

std::string alertLinkReplacement(std::string_view convertedLink, std::string_view password)
{
    if (convertedLink.empty() || !isWebLink(convertedLink))
        return std::string(password);
    std::string replacement(convertedLink);
    if (!password.empty())
        replacement.append("\r\n口令：").append(password);
    return replacement;
}

std::string convertAlertLinks(std::string body, const AlertLinkConverter& convert)
{
    util::RegexMatcher matcher;
    // With no match, the body comes back unchanged and convert is never called.
    if (!matcher.execute(LinkPattern, body))
        return body;
    std::vector<std::string> links;
    // Match indexes run from 1 to matchCount. All matches are copied out before any replacement,
    // so text brought in by a replacement is never matched in this call.
    for (int i = 1; i <= matcher.matchCount() && links.size() < MaxConvertedLinks; ++i)
        links.push_back(matcher.matchText(i));
    for (const std::string& link : links) {
        const std::string replacement = convert(link);
        if (replacement.empty())
            continue;
        // find searches the body as rewritten so far and replaces only the first place the link
        // still appears.
        if (const std::size_t at = body.find(link); at != std::string::npos)
            body.replace(at, link.size(), replacement);
    }
    return body;
}

Alert composeAlert(std::string_view words, const FeedDeal& deal, const AlertLinkConverter& convert,
                   std::string_view sameItem)
{
    // The body is built first and then converted, so any link in the sameItem line is converted
    // too. The title never is.
    return {alertTitle(words), convertAlertLinks(alertBody(deal, sameItem), convert)};
}

std::string alertLink(std::string_view body)
{
    return util::textRightOf(body, LinkLabel);
}

std::string_view pushChannel(std::string_view pushTarget)
{
    const std::size_t bar = pushTarget.find('|');
    // Example: "息知|abc" gives "息知"; "abc" gives an empty view.
    return bar == std::string_view::npos ? std::string_view() : pushTarget.substr(0, bar);
}

bool isPushChannel(std::string_view pushTarget)
{
    return notify::pushServiceNamed(pushChannel(pushTarget)).has_value();
}

bool isSendablePushTarget(std::string_view pushTarget)
{
    const std::optional<notify::PushService> service = notify::pushServiceNamed(pushChannel(pushTarget));
    // The address is everything after the first "|", so "即时达|a|b" is checked as "a|b".
    return service && notify::isWellFormedPushAddress(*service, pushTarget.substr(pushTarget.find('|') + 1));
}

bool isBentPushTarget(std::string_view pushTarget)
{
    return isPushChannel(pushTarget) && !isSendablePushTarget(pushTarget);
}

AlertDelivery deliverAlert(const settings::Settings& settings, std::string_view pushTarget, const std::string& title,
                           const std::string& body, std::stop_token stop)
{
    const std::size_t bar = pushTarget.find('|');
    if (bar == std::string_view::npos)
        return AlertDelivery::NoChannel;
    const std::string_view channel = pushTarget.substr(0, bar);
    const std::string_view address = pushTarget.substr(bar + 1);
    // This check runs after the "|" test, so a target without "|" reports NoChannel rather than
    // Refused.
    if (isBentPushTarget(pushTarget))
        return AlertDelivery::Refused;
    std::string reply;
    // Channel names are compared exactly. A channel that passes isBentPushTarget but is not one of
    // these three falls through to NoChannel.
    if (channel == "息知")
        reply = notify::pushXizhi(settings, address, title, body, stop);
    else if (channel == "即时达")
        reply = notify::pushJishida(settings, address, title, body, stop);
    else if (channel == "WxPusher")
        // The message is shown as HTML: the deal's texts stay text in it.
        reply = notify::pushWxPusher(settings, address, util::escapeHtml(body), title, alertLink(body), stop);
    else
        return AlertDelivery::NoChannel;
    // Only an empty reply counts as failure; any reply text, even an error message, is Answered.
    return reply.empty() ? AlertDelivery::Failed : AlertDelivery::Answered;
}

bool sendAlert(const settings::Settings& settings, std::string_view pushTarget, const std::string& title,
               const std::string& body, std::stop_token stop)
{
    const AlertDelivery delivery = deliverAlert(settings, pushTarget, title, body, stop);
    return delivery == AlertDelivery::Failed || delivery == AlertDelivery::Answered;
}

} // namespace tessaro::monitor
