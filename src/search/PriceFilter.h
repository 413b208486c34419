#pragma once

#include <string_view>

namespace tessaro::search {

/// Whether a deal whose price reads `priceText` lies within the bounds the
/// user typed (`lower`, `upper`: the texts of the two price boxes). The price
/// is read by readPriceText ("¥99.9包邮" → 99.9, "1,299" → 1299); a text
/// without a price always passes. An empty lower bound counts as 0, an empty
/// upper bound as none; a price equal to a bound passes (tolerance
/// 0.0000001). Bounds are read like a text-to-number conversion does: see
/// numberFromText.
bool passesPriceFilter(std::string_view priceText, std::string_view lower, std::string_view upper);

/// The number at the start of `text`, after leading ASCII blanks: an optional
/// "+" or "-", digits with an optional "." and fraction (".5" too); whatever
/// follows is ignored ("12abc" → 12, " 5" → 5, "1e3" → 1). Text that does not
/// start with a number gives 0 ("abc", "", "-").
double numberFromText(std::string_view text);

/// Whether `text` is a number and nothing else, as a price box should hold:
/// what numberFromText reads, with at most blanks around it ("12", " 9.9 ",
/// ".5"; not "1oo", "", "12元").
bool isPriceBound(std::string_view text);

} // namespace tessaro::search
