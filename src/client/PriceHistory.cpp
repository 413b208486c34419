/*
 * Fetches an item's price history from the service and reads it. fetchPriceHistory makes sure a
 * deal data address is known, takes its root and appends the price-history endpoint with the link
 * encoded. It then adds authorization for that address and hands a 200 body to readPriceHistory,
 * which accepts only a complete, well-typed reply.
 */
#include "client/PriceHistory.h"

#include "client/AddressRoot.h"
#include "client/ServiceClient.h"
#include "client/ServiceEndpoints.h"
#include "util/http/HttpClient.h"
#include "util/text/UrlCoding.h"

#include <nlohmann/json.hpp>

namespace tessaro::client {

std::optional<PriceHistory> readPriceHistory(const std::string& json)
{
    // Parsing with exceptions off gives a discarded value on bad JSON, which is not an object, so
    // the next check rejects it.
    const nlohmann::json reply = nlohmann::json::parse(json, nullptr, false);
    if (!reply.is_object())
        return std::nullopt;
    const auto item = reply.find("item");
    const auto points = reply.find("points");
    const auto lowest = reply.find("lowest90");
    if (item == reply.end() || !item->is_string() || points == reply.end() || !points->is_array()
        || lowest == reply.end() || !(lowest->is_null() || lowest->is_number()))
        return std::nullopt;
    PriceHistory history;
    history.item = item->get<std::string>();
    for (const nlohmann::json& point : *points) {
        if (!point.is_object())
            return std::nullopt;
        const auto time = point.find("time");
        const auto price = point.find("price");
        const auto site = point.find("site");
        // "time" must be an integer, whereas "price" may be any number and an integral one is read
        // as a double; one malformed point rejects the whole reply.
        if (time == point.end() || !time->is_number_integer() || price == point.end() || !price->is_number()
            || site == point.end() || !site->is_string())
            return std::nullopt;
        history.points.push_back({time->get<std::int64_t>(), price->get<double>(), site->get<std::string>()});
    }
    if (lowest->is_number())
        history.lowest90 = lowest->get<double>();
    return history;
}

std::optional<PriceHistory> fetchPriceHistory(ServiceClient& service, const std::string& link, std::stop_token stop,
                                              int* status)
{
    // Empty or over-long links are refused before any network use.
    if (link.empty() || link.size() > ServiceEndpoints::MaxHistoryLinkBytes)
        return std::nullopt;
    if (service.dealDataAddress().empty())
        service.discoverService(FallbackSet::BackupHost, stop);
    // If the address is still empty after discovery, addressRoot gives an empty root and the call
    // ends with nothing.
    const std::string root = addressRoot(service.dealDataAddress());
    if (root.empty())
        return std::nullopt;
    const std::string address =
        root + std::string(ServiceEndpoints::priceHistory) + "?link=" + util::urlEncode(link, true, true);
    util::DataOptions options;
    options.extraHeaders = service.authorization(address);
    const util::DataReply reply = util::fetchData(address, options, stop);
    // The status is stored before the 200 check, so a caller also sees a refusal such as 401.
    if (status)
        *status = reply.statusCode;
    if (reply.statusCode != 200)
        return std::nullopt;
    return readPriceHistory(reply.body);
}

} // namespace tessaro::client
