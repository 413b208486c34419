/*
 * Runs one 聚超值 search: builds the result page address from the host setting and the keyword box,
 * fetches and cuts the page, then filters and delivers each entry in page order.
 */
#include "search/JuchaozhiScraper.h"

#include "controls/ControlState.h"
#include "controls/MainWindowControls.h"
#include "settings/Settings.h"
#include "search/DealDelivery.h"
#include "search/JuchaozhiEntry.h"
#include "search/PlatformFilter.h"
#include "search/PriceFilter.h"
#include "search/ResultPageFailure.h"
#include "search/SearchCriteria.h"
#include "util/http/HttpClient.h"

#include <utility>

namespace tessaro::search {

void JuchaozhiScraper::run(ScrapeContext& context)
{
    const std::string url =
        juchaozhiSearchUrl(context.settings.juchaozhiHost().root(), context.controls.text(controls::KeywordBox));

    if (context.stop.stop_requested())
        return;
    const util::PageReply reply = util::fetchPage(url, {}, context.stop);
    // The reply's failure is recorded before any entry is handled, so it stands even when the loop
    // ends early.
    context.failure = resultPageFailure(reply);
    std::vector<JuchaozhiEntry> entries = cutJuchaozhiPage(reply.text);

    for (JuchaozhiEntry& entry : entries) {
        if (context.stop.stop_requested())
            return;
        // Price first, then platform; both before any request for the entry.
        if (!passesPriceBoxesForDeal(entry.deal.priceText, context))
            continue;
        if (!passesPlatformFilter(entry.deal.platformText, context.controls))
            continue;

        // False means the worker was stopped during delivery, so the whole run ends rather than
        // moving on to the next entry.
        if (!deliverDeal(context, std::move(entry.deal), std::move(entry.timeText), /*descriptionOnCardOnly=*/true))
            return;
    }
}

} // namespace tessaro::search
