/*
 * Checks a deal's price against the texts of the two price boxes. leadingNumber is the one scanner
 * behind both numberFromText and isPriceBound: after leading blanks it finds an optional sign,
 * integer digits and a fraction. passesPriceFilter reads the price with readPriceText and the
 * bounds with numberFromText.
 */
#include "search/PriceFilter.h"

#include "search/PriceText.h"
#include "util/text/AsciiText.h"

#include <algorithm>

namespace tessaro::search {

namespace {

constexpr double Tolerance = 0.0000001;

// The number numberFromText reads: where it ends in `text`, its sign and its
// digits; `end` is 0 when the text does not start with one.
struct LeadingNumber {
    std::size_t end = 0;
    bool negative = false;
    std::string_view digits;
};

LeadingNumber leadingNumber(std::string_view text)
{
    // With only blanks, find_first_not_of gives npos, which is clamped to the size so the scan
    // finds no number.
    std::size_t start = std::min(text.find_first_not_of(" \t"), text.size());
    LeadingNumber number;
    if (start < text.size() && (text[start] == '+' || text[start] == '-')) {
        number.negative = text[start] == '-';
        ++start;
    }
    std::size_t end = start;
    while (end < text.size() && util::isAsciiDigit(text[end]))
        ++end;
    const std::size_t integerDigits = end - start;
    std::size_t fractionDigits = 0;
    if (end < text.size() && text[end] == '.') {
        ++end;
        while (end < text.size() && util::isAsciiDigit(text[end])) {
            ++end;
            ++fractionDigits;
        }
    }
    // A lone sign or "." is no number; ".5" is one, with no integer digits.
    if (integerDigits == 0 && fractionDigits == 0)
        return {};
    // Here end is at least one past a digit, so 0 can safely mark "no number".
    number.end = end;
    number.digits = text.substr(start, end - start);
    return number;
}

} // namespace

double numberFromText(std::string_view text)
{
    const LeadingNumber number = leadingNumber(text);
    if (number.end == 0)
        return 0.0;
    const double value = decimalFromDigits(number.digits);
    return number.negative ? -value : value;
}

bool isPriceBound(std::string_view text)
{
    const LeadingNumber number = leadingNumber(text);
    if (number.end == 0)
        return false;
    return util::trim(text.substr(number.end), util::SpaceAndTab).empty();
}

bool passesPriceFilter(std::string_view priceText, std::string_view lower, std::string_view upper)
{
    const std::optional<double> price = readPriceText(priceText);
    if (!price)
        return true;
    // An empty lower bound reads as 0 anyway.
    if (*price - numberFromText(lower) < -Tolerance)
        return false;
    // An equal price passes: 99.9 against "99.9" differs by 0, which is not above the tolerance.
    if (!upper.empty() && *price - numberFromText(upper) > Tolerance)
        return false;
    return true;
}

} // namespace tessaro::search
