/*
 * Asks the deal-data service for the price history of one product link and turns its JSON answer
 * into a PriceHistory. When the client has no deal-data address yet, the service is discovered
 * first. A missing scheme, a status other than 200 or a body that is not a JSON object gives
 * nullopt.
 */
#include "service/PriceHistory.h"

#include "service/ServiceClient.h"
#include "util/http/HttpClient.h"
#include "util/text/UrlCoding.h"

#include <nlohmann/json.hpp>

namespace tessaro::service {

std::optional<PriceHistory> fetchPriceHistory(ServiceClient& service, const std::string& link, std::stop_token stop)
{
    if (service.dealDataAddress().empty())
        service.discoverService(FallbackSet::BackupHost, stop);
    const std::string deals = service.dealDataAddress();
    const std::size_t scheme = deals.find("://");
    if (scheme == std::string::npos)
        return std::nullopt;
    const std::string address = deals.substr(0, deals.find('/', scheme + 3)) + "/v1/history?link="
        + util::percentEncodeBytes(link, true);
    const util::DataReply reply = util::fetchData(address, {}, stop);
    if (reply.statusCode != 200)
        return std::nullopt;
    // With exceptions turned off, malformed JSON parses to a discarded value, which then fails the
    // object test.
    const nlohmann::json answer = nlohmann::json::parse(reply.body.begin(), reply.body.end(), nullptr, false);
    if (!answer.is_object())
        return std::nullopt;
    PriceHistory history;
    history.item = answer.value("item", std::string());
    // Entries that are not objects are skipped, and missing fields take 0, 0.0 or an empty site.
    if (const auto points = answer.find("points"); points != answer.end() && points->is_array())
        for (const nlohmann::json& p : *points)
            if (p.is_object())
                history.points.push_back({p.value("time", std::int64_t{0}), p.value("price", 0.0),
                                          p.value("site", std::string())});
    if (const auto low = answer.find("lowest90"); low != answer.end() && low->is_number())
        history.lowest90 = low->get<double>();
    return history;
}

} // namespace tessaro::service
