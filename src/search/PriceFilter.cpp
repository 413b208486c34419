#include "search/PriceFilter.h"

#include "util/text/AsciiText.h"

#include <algorithm>
#include <charconv>
#include <limits>

namespace tessaro::search {

namespace {

constexpr double Tolerance = 0.0000001;

// Digits with an optional "." and fraction, as firstPriceNumber finds them or
// as a bound starts. std::from_chars reads independently of the C locale,
// which a desktop toolkit may have switched to one with a decimal comma.
double readDecimal(std::string_view digits)
{
    double value = 0;
    const auto result = std::from_chars(digits.data(), digits.data() + digits.size(), value, std::chars_format::fixed);
    if (result.ec == std::errc::result_out_of_range) {
        // Too many digits for a double: huge when the whole part is not zero.
        const std::string_view whole = digits.substr(0, digits.find('.'));
        return whole.find_first_not_of('0') == std::string_view::npos ? 0.0 : std::numeric_limits<double>::infinity();
    }
    return result.ec == std::errc{} ? value : 0.0;
}

} // namespace

// A direct scan that is the regular expression's leftmost match: the match can only start at a
// digit, every quantifier after the first digit is greedy and nothing follows
// them that could fail, so the engine takes the first digit, all digits after
// it, then a "." and the digits after that when present. Ignoring case changes
// nothing for digits and a dot. Scanning keeps the filter free of a pattern
// object per worker thread.
std::string_view firstPriceNumber(std::string_view priceText)
{
    std::size_t start = 0;
    while (start < priceText.size() && !util::isAsciiDigit(priceText[start]))
        ++start;
    if (start == priceText.size())
        return {};
    std::size_t end = start;
    while (end < priceText.size() && util::isAsciiDigit(priceText[end]))
        ++end;
    if (end < priceText.size() && priceText[end] == '.') {
        ++end;
        while (end < priceText.size() && util::isAsciiDigit(priceText[end]))
            ++end;
    }
    return priceText.substr(start, end - start);
}

namespace {

// The number numberFromText reads: where it ends in `text`, its sign and its
// digits; `end` is 0 when the text does not start with one.
struct LeadingNumber {
    std::size_t end = 0;
    bool negative = false;
    std::string_view digits;
};

LeadingNumber leadingNumber(std::string_view text)
{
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
    if (integerDigits == 0 && fractionDigits == 0)
        return {};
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
    const double value = readDecimal(number.digits);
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
    const std::string_view priceDigits = firstPriceNumber(priceText);
    if (priceDigits.empty())
        return true;
    const double price = readDecimal(priceDigits);
    // An empty lower bound reads as 0 anyway.
    if (price - numberFromText(lower) < -Tolerance)
        return false;
    if (!upper.empty() && price - numberFromText(upper) > Tolerance)
        return false;
    return true;
}

} // namespace tessaro::search
