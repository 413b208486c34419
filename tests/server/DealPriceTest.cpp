// The price the store records for a deal's history: read from the price
// text as every filter reads it.
#include "server/store/StoreRecords.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace tessaro::server::deal_price_test {
namespace {

std::optional<double> recorded(std::string priceText, std::string directLink = "https://item.jd.com/1.html")
{
    monitor::FeedDeal deal;
    deal.priceText = std::move(priceText);
    deal.directLink = std::move(directLink);
    const std::optional<DealPrice> price = dealPrice(deal);
    if (!price)
        return std::nullopt;
    EXPECT_EQ(price->item, "jd:1");
    return price->price;
}

TEST(DealPrice, RecordsThePriceAsTheFiltersReadIt)
{
    EXPECT_EQ(recorded("¥49.9"), 49.9);
    EXPECT_EQ(recorded("券后¥89.9"), 89.9);
    EXPECT_EQ(recorded("到手价：1,299元"), 1299);
    EXPECT_EQ(recorded("１２９元"), 129);
    // No price, a price of 0 and a deal without a link record nothing.
    EXPECT_EQ(recorded("免费"), std::nullopt);
    EXPECT_EQ(recorded("¥0.00"), std::nullopt);
    EXPECT_EQ(recorded("¥49.9", ""), std::nullopt);
}

} // namespace
} // namespace tessaro::server::deal_price_test
