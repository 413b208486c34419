#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tessaro::search {

/// The price a deal's price text shows, as every filter, the monitoring
/// passes and the price history read it: the first decimal number in the
/// text, whatever comes before it ("¥49.9" → 49.9, "券后¥89.9" → 89.9,
/// "2件7.5折" → 2). Full-width digits and the full-width point count as
/// their ASCII forms ("１２９元" → 129). A comma (or full-width comma)
/// between groups of three digits is a thousands separator ("1,299" → 1299,
/// "12,345,678" → 12345678); any other comma ends the number ("59,69" → 59).
/// A sign is not part of a price ("¥-5" → 5). No digit in the text → no
/// price, never 0. A number too long for a double reads as infinity (0 when
/// its whole part is zero).
std::optional<double> readPriceText(std::string_view priceText);

/// Digits with an optional "." and fraction digits ("12", "12.", "12.50",
/// ".5") as a number; a number too long for a double is infinity (0 when its
/// whole part is zero), anything else not of that form 0.
double decimalFromDigits(std::string_view digits);

/// A number read from a price text as a person reads it: the shortest form
/// that reads back the same ("49.9", "1299", "0.01").
std::string priceNumberText(double price);

} // namespace tessaro::search
