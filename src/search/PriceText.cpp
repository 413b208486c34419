#include "search/PriceText.h"

#include "util/text/AsciiText.h"

#include <array>
#include <charconv>
#include <limits>

namespace tessaro::search {

namespace {

// Full-width forms (U+FF0C comma, U+FF0E point, U+FF10 to U+FF19 digits) are
// EF BC 8C, EF BC 8E and EF BC 90 to EF BC 99 in UTF-8.
constexpr unsigned char FullWidthLead = 0xEF;
constexpr unsigned char FullWidthSecond = 0xBC;
constexpr unsigned char FullWidthComma = 0x8C;
constexpr unsigned char FullWidthPoint = 0x8E;
constexpr unsigned char FullWidthZero = 0x90;

// One character of a price text as the reader sees it: a digit ('0' to '9'),
// '.', ',' or something else (0), and how many bytes it takes.
struct PriceChar {
    char kind = 0;
    std::size_t size = 1;
};

PriceChar priceCharAt(std::string_view text, std::size_t at)
{
    const char c = text[at];
    if (util::isAsciiDigit(c) || c == '.' || c == ',')
        return {c, 1};
    if (static_cast<unsigned char>(c) == FullWidthLead && at + 2 < text.size()
        && static_cast<unsigned char>(text[at + 1]) == FullWidthSecond) {
        const auto last = static_cast<unsigned char>(text[at + 2]);
        if (last >= FullWidthZero && last <= FullWidthZero + 9)
            return {static_cast<char>('0' + (last - FullWidthZero)), 3};
        if (last == FullWidthPoint)
            return {'.', 3};
        if (last == FullWidthComma)
            return {',', 3};
    }
    return {0, 1};
}

bool isDigit(PriceChar c)
{
    return util::isAsciiDigit(c.kind);
}

// Whether a comma at `at` separates thousands: three digits follow it and no
// fourth. The caller has checked the group before it.
bool thousandsFollow(std::string_view text, std::size_t at)
{
    std::size_t next = at + priceCharAt(text, at).size;
    for (int i = 0; i < 3; ++i) {
        if (next >= text.size())
            return false;
        const PriceChar c = priceCharAt(text, next);
        if (!isDigit(c))
            return false;
        next += c.size;
    }
    return next >= text.size() || !isDigit(priceCharAt(text, next));
}

} // namespace

// std::from_chars reads independently of the C locale, which a desktop
// toolkit may have switched to one with a decimal comma.
double decimalFromDigits(std::string_view digits)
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

std::optional<double> readPriceText(std::string_view priceText)
{
    std::size_t at = 0;
    while (at < priceText.size() && !isDigit(priceCharAt(priceText, at)))
        at += priceCharAt(priceText, at).size;
    if (at >= priceText.size())
        return std::nullopt;

    // The number in ASCII, separators left out: what from_chars reads.
    std::string digits;
    std::size_t group = 0; // digits since the number's start or its last separator
    bool grouped = false;  // whether a thousands separator was taken
    while (at < priceText.size()) {
        const PriceChar c = priceCharAt(priceText, at);
        if (isDigit(c)) {
            digits.push_back(c.kind);
            ++group;
        } else if (c.kind == ',' && (grouped ? group == 3 : group <= 3) && thousandsFollow(priceText, at)) {
            grouped = true;
            group = 0;
        } else {
            break;
        }
        at += c.size;
    }
    if (at < priceText.size() && priceCharAt(priceText, at).kind == '.') {
        digits.push_back('.');
        at += priceCharAt(priceText, at).size;
        while (at < priceText.size()) {
            const PriceChar c = priceCharAt(priceText, at);
            if (!isDigit(c))
                break;
            digits.push_back(c.kind);
            at += c.size;
        }
    }
    return decimalFromDigits(digits);
}

std::string priceNumberText(double price)
{
    std::array<char, 32> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), price);
    return std::string(buffer.data(), result.ptr);
}

} // namespace tessaro::search
