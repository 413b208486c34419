/*
 * Finishes a kept deal by downloading its picture and passing the deal to the context's sink, with
 * a callback that sets its update time.
 */
#include "search/DealDelivery.h"

#include "search/SiteScraper.h"
#include "search/UpdateTime.h"
#include "util/http/HttpClient.h"

#include <utility>

namespace tessaro::search {

bool deliverDeal(ScrapeContext& context, DealItem&& deal, std::string timeText, bool descriptionOnCardOnly)
{
    deal.pictureBytes = util::fetchData(deal.pictureUrl, {}, context.stop).body;
    // A stop during the download ends the worker before any hand-over, so the sink never gets this
    // deal.
    if (context.stop.stop_requested())
        return false;

    DealHandOver handOver;
    handOver.deal = std::move(deal);
    handOver.descriptionOnCardOnly = descriptionOnCardOnly;
    handOver.completeUnderLock = [timeText = std::move(timeText)](DealItem& item) {
        item.updateTime = parseUpdateTime(timeText);
    };
    return context.sink.handOver(std::move(handOver));
}

} // namespace tessaro::search
