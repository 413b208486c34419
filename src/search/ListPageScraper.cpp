/*
 * The shared run of single-page list sites. The layout supplies the host key, search path, markers
 * and price-bound timing, and the subclass's cutEntry reads each entry's fields. run fetches the
 * page, filters each entry by price and platform, and delivers it. The price bounds are read once
 * before the fetch or anew for each entry, as the layout says.
 */
#include "search/ListPageScraper.h"

#include "controls/ControlState.h"
#include "controls/MainWindowControls.h"
#include "settings/Settings.h"
#include "search/PlatformFilter.h"
#include "search/DealDelivery.h"
#include "search/DealReferences.h"
#include "search/PageEntries.h"
#include "search/PriceFilter.h"
#include "search/ResultPageFailure.h"
#include "search/SearchCriteria.h"
#include "util/http/HttpClient.h"
#include "util/text/TextCutting.h"
#include "util/text/UrlCoding.h"

#include <utility>

namespace tessaro::search {

std::string ListPageScraper::searchUrl(std::string_view siteRoot, std::string_view encodedKeyword) const
{
    std::string url;
    url.reserve(siteRoot.size() + layout_.searchPath.size() + encodedKeyword.size());
    url.append(siteRoot).append(layout_.searchPath).append(encodedKeyword);
    return url;
}

std::vector<ListEntry> ListPageScraper::cutResultPage(std::string_view page, std::string_view siteRoot) const
{
    const std::string region = util::textBetween(page, layout_.regionStart, layout_.regionEnd);
    const std::vector<std::string> pieces = util::splitText(region, layout_.entryMarker);
    // The first piece is whatever precedes the first entry marker.
    return takeDeals(pieces, 1, pieces.size(), [&](const std::string& piece) -> std::optional<ListEntry> {
        ListEntry entry = cutEntry(piece, siteRoot);
        // Entries with neither title nor deal link are dropped before decoding, so no work is
        // spent on them.
        if (!isDealEntry(entry.deal.title, entry.deal.dealLink))
            return std::nullopt;
        // cutEntry returns the page's raw text, so references are decoded here, after any root has
        // been joined to a link.
        decodeDealReferences(entry.deal);
        return entry;
    });
}

void ListPageScraper::run(ScrapeContext& context)
{
    const std::string siteRoot = context.settings.address(layout_.hostKey).root();
    const std::string keyword = util::urlEncode(context.controls.text(controls::KeywordBox), false, true);
    PriceBounds boundsAtStart;
    if (layout_.boundsRead == PriceBoundsRead::AtStart)
        boundsAtStart = readPriceBounds(context.controls);

    if (context.stop.stop_requested())
        return;
    const util::PageReply reply = util::fetchPage(searchUrl(siteRoot, keyword), {}, context.stop);
    context.failure = resultPageFailure(reply);
    std::vector<ListEntry> entries = cutResultPage(reply.text, siteRoot);

    for (ListEntry& entry : entries) {
        if (context.stop.stop_requested())
            return;
        // Filters run before any request is made for the entry.
        if (context.controls.isChecked(controls::PriceSwitch)) {
            const PriceBounds bounds =
                layout_.boundsRead == PriceBoundsRead::AtStart ? boundsAtStart : readPriceBoundsForDeal(context);
            if (!passesPriceFilter(entry.deal.priceText, bounds.lower, bounds.upper))
                continue;
        }
        if (!passesPlatformFilter(entry.deal.platformText, context.controls))
            continue;

        // A stop during delivery ends the run instead of continuing with the next entry.
        if (!deliverDeal(context, std::move(entry.deal), std::move(entry.timeText)))
            return;
    }
}

} // namespace tessaro::search
