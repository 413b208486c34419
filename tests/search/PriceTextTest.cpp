// How a deal's price text is read: the one reading the search filter, the
// monitoring passes and the price history share.
#include "search/PriceText.h"
#include "util/text/RegexMatcher.h"

#include <gtest/gtest.h>

#include <array>
#include <limits>
#include <optional>
#include <random>
#include <string>

namespace tessaro::search::price_text_test {
namespace {

constexpr std::optional<double> NoPrice = std::nullopt;

TEST(PriceText, ReadsTheFirstNumberAsTheSitesWriteIt)
{
    const std::pair<std::string, std::optional<double>> cases[] = {
        // Currency signs, words and blanks before the number.
        {"¥49.9", 49.9},
        {"¥ 99.00", 99},
        {"券后¥89.9", 89.9},
        {"￥129", 129},
        {"59.00", 59},
        {"0.01", 0.01},
        {"¥0", 0},
        {"¥12.50起", 12.5},
        {"99.元", 99},
        {"2件7.5折 到手价300", 2},
        {"¥-5", 5},
        // Full-width digits, point and comma; the full-width colon is no digit.
        {"１２９元", 129},
        {"１２.５", 12.5},
        {"１，２９９．５元", 1299.5},
        {"到手价：1,299元", 1299},
        // Thousands separators join groups of three; any other comma ends the number.
        {"US$1,299.00", 1299},
        {"12,345,678.50", 12345678.5},
        {"1,299,99", 1299},
        {"59,69元", 59},
        {"1,2999", 1},
        {"1234,567", 1234},
        {"1,", 1},
        // No digit, no price.
        {"", NoPrice},
        {"免费", NoPrice},
        {"¥", NoPrice},
        {"价格：，．", NoPrice},
        {"\xEF\xBC", NoPrice},
        {std::string(400, '9'), std::numeric_limits<double>::infinity()},
    };
    for (const auto& [text, price] : cases)
        EXPECT_EQ(readPriceText(text), price) << text;
}

// Where a text holds neither a comma nor a full-width character, the price
// is exactly the first match of the price pattern "[0-9]{1,}\.?[0-9]{0,}".
TEST(PriceText, PlainTextsReadAsThePricePatternFindsThem)
{
    const std::array<std::string, 12> pieces{"0", "7", "9", ".", "¥", "元", "a", " ", "-", "\u0661", "..", "\n"};
    std::mt19937 random(20230814);
    std::uniform_int_distribution<std::size_t> pick(0, pieces.size() - 1);
    std::uniform_int_distribution<int> length(0, 12);
    util::RegexMatcher matcher;
    for (int round = 0; round < 3000; ++round) {
        std::string subject;
        for (int n = length(random); n > 0; --n)
            subject += pieces[pick(random)];
        ASSERT_TRUE(matcher.execute("[0-9]{1,}\\.?[0-9]{0,}", subject, false, true, false));
        const std::optional<double> expected =
            matcher.matchCount() > 0 ? std::optional(decimalFromDigits(matcher.matchText(1))) : NoPrice;
        ASSERT_EQ(readPriceText(subject), expected) << subject;
    }
}

TEST(PriceText, NumbersAreShownInTheirShortestForm)
{
    EXPECT_EQ(priceNumberText(49.9), "49.9");
    EXPECT_EQ(priceNumberText(1299), "1299");
    EXPECT_EQ(priceNumberText(0.01), "0.01");
    EXPECT_EQ(priceNumberText(99.00), "99");
}

} // namespace
} // namespace tessaro::search::price_text_test
