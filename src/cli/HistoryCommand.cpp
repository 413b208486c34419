#include "cli/HistoryCommand.h"

#include "cli/CliUsage.h"
#include "cli/ExitStatus.h"
#include "cli/HeadlessStart.h"
#include "cli/LinkCommandParser.h"
#include "client/ServiceAccess.h"
#include "client/ServiceClient.h"
#include "links/DirectLinkResolver.h"
#include "search/SiteId.h"

#include <charconv>
#include <ctime>

namespace tessaro::cli {

namespace {

std::string localMinute(std::int64_t ms)
{
    const std::time_t seconds = static_cast<std::time_t>(ms / 1000 - (ms % 1000 < 0 ? 1 : 0));
    std::tm local{};
    if (!localtime_r(&seconds, &local))
        return "?";
    char text[32];
    const std::size_t length = std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local);
    return std::string(text, length);
}

// The shortest decimal that reads back as the same price: 99, 99.5, 0.1.
std::string priceText(double price)
{
    char text[32];
    const auto [end, error] = std::to_chars(text, text + sizeof text, price);
    return error == std::errc() ? std::string(text, end) : "?";
}

// The shop link behind a deal site's link, found as a card's direct link is:
// a 什么值得买 link through its script, another site's by that site's rule.
// Any other link is taken as the shop's own link: no hidden browser is
// started for it.
std::string shopLink(const settings::Settings& settings, const std::string& link)
{
    const links::DirectLinkResolver resolver(settings);
    if (resolver.holdsSiteStem(link, search::siteInfo(search::SiteId::Shenmezhidemai).name))
        return resolver.resolveScriptLink(link);
    for (const search::SiteInfo& site : search::siteTable)
        if (resolver.holdsSiteStem(link, site.name))
            return resolver.resolveDirectLink(link);
    return link;
}

} // namespace

std::string historyText(const client::PriceHistory& history)
{
    std::string text = history.item + "\n";
    if (history.points.empty())
        text += "no prices seen\n";
    for (const client::PricePoint& point : history.points)
        text += localMinute(point.time) + "  " + priceText(point.price) + "  " + point.site + "\n";
    text += "lowest in 90 days: " + (history.lowest90 ? priceText(*history.lowest90) : std::string("none")) + "\n";
    return text;
}

int runHistoryCommand(std::span<const std::string_view> args, std::ostream& out, std::ostream& err)
{
    const ParsedLinkCommand parsed = parseLinkCommand(args, "history", false);
    if (const auto status = answerWithoutRunning("history", parsed, historyHelp, out, err))
        return *status;

    HeadlessStart start("history", HeadlessStart::Reads::Settings, err);
    start.useService();
    client::ServiceClient client(start.settings());
    const std::string& given = parsed.options.link;
    const std::string shop = shopLink(start.settings(), given);
    int status = 0;
    std::optional<client::PriceHistory> history = client::fetchPriceHistory(client, shop, {}, &status);
    // The service keeps a deal that came without a shop link under its deal
    // link: that one is asked too when the shop link found no price.
    if (history && history->points.empty() && shop != given) {
        std::optional<client::PriceHistory> underDealLink = client::fetchPriceHistory(client, given, {}, &status);
        if (underDealLink && !underDealLink->points.empty())
            history = std::move(underDealLink);
    }
    if (!history && client::refusedForKey(status)) {
        err << "tessaro-cli history: " << client::KeyRefusedNotice << "\n";
        return ExitNotDone;
    }
    if (!history) {
        err << "tessaro-cli history: the service could not be reached or gave no price history\n";
        return ExitNotDone;
    }
    out << historyText(*history) << std::flush;
    return history->points.empty() ? ExitNotDone : ExitDone;
}

} // namespace tessaro::cli
