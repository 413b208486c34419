/*
 * Gives each deal a price verdict from one batched history read. prices stays parallel to deals,
 * items holds only the priced deals' items, and earliest is the oldest first sight among them, so
 * one cut-off serves every deal.
 */
#include "server/store/DealVerdicts.h"

#include <algorithm>
#include <optional>
#include <string>

namespace tessaro::server {

StoreResult<std::vector<monitor::PriceVerdict>> dealVerdicts(ServiceStore& store, const std::vector<StoredDeal>& deals)
{
    std::vector<monitor::PriceVerdict> verdicts(deals.size());
    std::vector<std::optional<DealPrice>> prices;
    std::vector<std::string> items;
    StoreTime earliest = 0;
    prices.reserve(deals.size());
    for (const StoredDeal& stored : deals) {
        prices.push_back(dealPrice(stored.deal));
        if (!prices.back())
            continue;
        earliest = items.empty() ? stored.firstSeen : std::min(earliest, stored.firstSeen);
        items.push_back(prices.back()->item);
    }
    if (items.empty())
        return verdicts;

    StoreResult<std::vector<std::vector<PricePoint>>> histories =
        store.priceHistories(items, earliest - monitor::VerdictSpanMs);
    if (!histories)
        return StoreResult<std::vector<monitor::PriceVerdict>>::failure(histories.error());
    // next walks the histories, which must come one per item in the order of items. With deals A
    // (priced), B (no price) and C (priced), histories 0 and 1 go to A and C, and B keeps a
    // default verdict.
    std::size_t next = 0;
    for (std::size_t i = 0; i < deals.size(); ++i) {
        if (!prices[i])
            continue;
        // The site as the history keeps it, so that its own prices are known as its own.
        verdicts[i] = monitor::priceVerdictOf(histories->at(next++), prices[i]->price,
                                              storableText(deals[i].deal.siteText), deals[i].firstSeen);
    }
    return verdicts;
}

} // namespace tessaro::server
