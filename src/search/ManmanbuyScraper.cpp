/*
 * Runs one 慢慢买 search: builds the result address from the host setting and the keyword box,
 * fetches the page once, records its failure state, then filters and delivers the cut entries in
 * page order.
 */
#include "search/ManmanbuyScraper.h"

#include "controls/ControlState.h"
#include "controls/MainWindowControls.h"
#include "settings/Settings.h"
#include "search/DealDelivery.h"
#include "search/ManmanbuyEntry.h"
#include "search/PlatformFilter.h"
#include "search/PriceFilter.h"
#include "search/ResultPageFailure.h"
#include "search/SearchCriteria.h"
#include "util/http/HttpClient.h"
#include "util/text/RegexMatcher.h"

#include <utility>

namespace tessaro::search {

void ManmanbuyScraper::run(ScrapeContext& context)
{
    util::RegexMatcher matcher;
    const std::string siteRoot = context.settings.manmanbuyHost().root();
    const std::string url = manmanbuySearchUrl(siteRoot, context.controls.text(controls::KeywordBox));

    // Checked before the only network request, so a stop that is already requested costs no fetch.
    if (context.stop.stop_requested())
        return;
    const util::PageReply reply = util::fetchPage(url, {}, context.stop);
    // The failure is recorded but the page is still cut; a page without the result region gives no
    // entries.
    context.failure = resultPageFailure(reply);
    std::vector<ManmanbuyEntry> entries = cutManmanbuyPage(reply.text, siteRoot, matcher);

    for (ManmanbuyEntry& entry : entries) {
        if (context.stop.stop_requested())
            return;
        // This site filters by platform first; both run before any request for the entry.
        if (!passesPlatformFilter(entry.deal.platformText, context.controls))
            continue;
        if (!passesPriceBoxesForDeal(entry.deal.priceText, context))
            continue;

        // A refused hand-over ends the run, and the remaining entries are dropped.
        if (!deliverDeal(context, std::move(entry.deal), std::move(entry.timeText)))
            return;
    }
}

} // namespace tessaro::search
