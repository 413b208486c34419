/*
 * Declares the result of a price-history lookup: an item, its dated price points and an optional
 * lowest90 price. fetchPriceHistory fills it, or gives nullopt when the lookup fails.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace tessaro::service {

class ServiceClient;

struct PricePoint {
    std::int64_t time = 0; ///< milliseconds since the epoch
    double price = 0;
    std::string site;
};

struct PriceHistory {
    std::string item;
    std::vector<PricePoint> points; ///< oldest first
    std::optional<double> lowest90;
};

std::optional<PriceHistory> fetchPriceHistory(ServiceClient& service, const std::string& link,
                                              std::stop_token stop = {});

} // namespace tessaro::service
