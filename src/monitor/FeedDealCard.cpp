/*
 * Composes the platform line of a monitored deal's card from the deal's shop and site texts.
 */
#include "monitor/FeedDealCard.h"

#include "search/SiteId.h"
#include "util/text/AsciiText.h"
#include "util/text/TextCutting.h"

#include <string_view>

namespace tessaro::monitor {

std::string feedDealCardPlatform(const FeedDeal& deal)
{
    std::string text = util::removeBlanks(deal.shopText);
    // A deal without a shop is classed as the rest.
    if (text.empty())
        text = classifyShopText(deal.shopText);
    const std::string_view site = util::trim(deal.siteText, util::SpaceAndIdeographic);
    // A known site adds its suffix directly, an unknown non-empty one is appended after a blank,
    // and an empty site adds nothing.
    if (const std::optional<search::SiteId> known = search::siteByName(site))
        text += search::siteInfo(*known).platformSuffix;
    else if (!site.empty())
        text += " " + std::string(site);
    return text;
}

} // namespace tessaro::monitor
