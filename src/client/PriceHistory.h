#pragma once

#include <cstdint>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace tessaro::client {

class ServiceClient;

/// One price the service saw for an item: when (milliseconds since the Unix
/// epoch), how much, and on which deal site.
struct PricePoint {
    std::int64_t time;
    double price;
    std::string site;
};

/// The prices the service saw for an item over the last year, oldest first,
/// and the lowest of the last 90 days (nothing when it saw none then).
struct PriceHistory {
    std::string item; ///< itemKey of the link asked about
    std::vector<PricePoint> points;
    std::optional<double> lowest90;
};

/// Asks the service for the price history of the item of `link`, on the
/// host of its deal data address (discovered first when none is known yet).
/// Nothing when the service cannot be reached or gives no usable answer.
/// `status`, when given, receives the reply's HTTP status (0: no reply).
/// Blocks; never call it on the UI thread.
std::optional<PriceHistory> fetchPriceHistory(ServiceClient& service, const std::string& link,
                                              std::stop_token stop = {}, int* status = nullptr);

/// The service's history answer read; nothing when it is not one.
std::optional<PriceHistory> readPriceHistory(const std::string& json);

} // namespace tessaro::client
