#include "server/http/PriceHistoryReply.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace tessaro::server {

std::string priceHistoryReply(std::string_view item, const std::vector<PricePoint>& points, StoreTime now)
{
    nlohmann::json reply;
    reply["item"] = std::string(item);
    nlohmann::json& list = reply["points"] = nlohmann::json::array();
    std::optional<double> lowest;
    for (const PricePoint& point : points) {
        list.push_back({{"time", point.time}, {"price", point.price}, {"site", point.site}});
        if (point.time >= now - LowestSpanMs)
            lowest = std::min(lowest.value_or(point.price), point.price);
    }
    reply["lowest90"] = lowest ? nlohmann::json(*lowest) : nlohmann::json();
    return reply.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::vector<bool> historicLows(ServiceStore& store, const std::vector<StoredDeal>& deals, StoreTime now)
{
    std::vector<bool> lows(deals.size(), false);
    std::vector<std::string> items;
    std::vector<std::size_t> priced; // the deals with a price, in the order of `items`
    std::vector<double> prices;
    for (std::size_t i = 0; i < deals.size(); ++i) {
        if (const std::optional<DealPrice> price = dealPrice(deals[i].deal)) {
            items.push_back(storableText(price->item));
            priced.push_back(i);
            prices.push_back(price->price);
        }
    }
    if (items.empty())
        return lows;
    const StoreResult<std::vector<std::optional<PriceLow>>> seen = store.lowestPrices(items, now - LowestSpanMs);
    if (!seen || seen->size() != items.size())
        return lows;
    for (std::size_t k = 0; k < items.size(); ++k) {
        const std::optional<PriceLow>& low = (*seen)[k];
        // The deal's price is the lowest of the span when it equals it: a
        // deal stored before the span whose price nobody has seen since is
        // no low of the span, however cheap.
        lows[priced[k]] = low && low->points >= 2 && prices[k] == low->lowest;
    }
    return lows;
}

} // namespace tessaro::server
