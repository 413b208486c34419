/*
 * Turns a deal a scraper hands over into the feed's form: text is copied, the shop is the platform
 * text without the site's suffix, each coupon joins its text and address with "|", and the update
 * time becomes local date-time text.
 */
#include "server/scrape/ScrapedDeal.h"

#include "search/LocalDateTime.h"

#include <cstdio>
#include <string_view>

namespace tessaro::server {

namespace {

std::string_view trimmed(std::string_view text)
{
    // Only plain spaces are trimmed; tabs and other blanks stay.
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    return text;
}

std::string shopOf(search::SiteId site, std::string_view platformText)
{
    const std::string_view suffix = search::siteInfo(site).platformSuffix;
    // The suffix goes only when it ends the text, before trimming, so trailing spaces keep it.
    if (platformText.ends_with(suffix))
        platformText.remove_suffix(suffix.size());
    return std::string(trimmed(platformText));
}

std::string timeText(std::int64_t updateTime)
{
    // 0 stands for no known time and gives empty text.
    if (updateTime == 0)
        return {};
    const search::LocalDateTime t = search::localDateTimeFromSeconds(updateTime);
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute,
                  t.second);
    return text;
}

} // namespace

monitor::FeedDeal feedDealOf(search::SiteId site, const search::DealItem& deal)
{
    monitor::FeedDeal out;
    out.title = deal.title;
    out.dealLink = deal.dealLink;
    out.priceText = deal.priceText;
    out.shopText = shopOf(site, deal.platformText);
    out.siteText = std::string(search::siteInfo(site).name);
    out.directLink = deal.directLink;
    // A coupon without an address stays empty, even when it has text.
    for (std::size_t i = 0; i < out.coupons.size(); ++i) {
        if (!deal.couponUrl[i].empty())
            out.coupons[i] = deal.couponText[i] + "|" + deal.couponUrl[i];
    }
    out.description = deal.description;
    out.updateText = timeText(deal.updateTime);
    out.pictureUrl = deal.pictureUrl;
    return out;
}

} // namespace tessaro::server
