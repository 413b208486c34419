/*
 * Implements the case-insensitive comparisons, trimming and number reading over ASCII bytes. Every
 * comparison goes through the single-character lowerAscii. startsWithNoCase and findNoCase build
 * on equalNoCase, and parsePort and leadingInteger build on leadingDigits.
 */
#include "util/text/AsciiText.h"

#include <algorithm>
#include <limits>

namespace tessaro::util {

namespace {

// U+3000 as its three UTF-8 bytes, so trim removes it as a whole and never leaves part of it
// behind.
constexpr std::string_view IdeographicSpace = "\u3000";

} // namespace

std::string lowerAscii(std::string_view text)
{
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](char c) { return lowerAscii(c); });
    return out;
}

bool equalNoCase(std::string_view a, std::string_view b)
{
    // The four-iterator std::equal returns false when the lengths differ, so neither view is read
    // past its end.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](char x, char y) { return lowerAscii(x) == lowerAscii(y); });
}

bool startsWithNoCase(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size() && equalNoCase(text.substr(0, prefix.size()), prefix);
}

std::size_t findNoCase(std::string_view text, std::string_view key, std::size_t from)
{
    // Written as a subtraction so that from + key.size() cannot overflow. An empty key at from ==
    // text.size() still matches and returns from.
    if (from > text.size() || key.size() > text.size() - from)
        return std::string_view::npos;
    for (std::size_t i = from; i + key.size() <= text.size(); ++i)
        if (equalNoCase(text.substr(i, key.size()), key))
            return i;
    return std::string_view::npos;
}

std::string_view trim(std::string_view text, BlankSet blanks)
{
    const auto asciiBlank = [&](char c) { return blanks.ascii.find(c) != std::string_view::npos; };
    for (;;) {
        if (!text.empty() && asciiBlank(text.front()))
            text.remove_prefix(1);
        else if (blanks.ideographicSpace && text.starts_with(IdeographicSpace))
            text.remove_prefix(IdeographicSpace.size());
        else
            break;
    }
    for (;;) {
        if (!text.empty() && asciiBlank(text.back()))
            text.remove_suffix(1);
        else if (blanks.ideographicSpace && text.ends_with(IdeographicSpace))
            text.remove_suffix(IdeographicSpace.size());
        else
            break;
    }
    return text;
}

std::optional<int> parsePort(std::string_view digits)
{
    // Five digits at most keeps the value below 100000, so the int cast cannot truncate. "08080"
    // gives 8080, while "0" and "65536" fail the range check below.
    if (digits.empty() || digits.size() > 5 || !std::all_of(digits.begin(), digits.end(), isAsciiDigit))
        return std::nullopt;
    const auto port = static_cast<int>(leadingDigits(digits));
    if (port < 1 || port > 65535)
        return std::nullopt;
    return port;
}

std::int64_t leadingDigits(std::string_view text, std::size_t* consumed)
{
    constexpr std::int64_t max = std::numeric_limits<std::int64_t>::max();
    std::int64_t value = 0;
    std::size_t i = 0;
    for (; i < text.size() && isAsciiDigit(text[i]); ++i) {
        const int digit = text[i] - '0';
        // Tests before multiplying so the value never overflows. For "9223372036854775808", the
        // last step has value 922337203685477580, which is greater than (max - 8) / 10 =
        // 922337203685477579, so the result is max. Once saturated the value stays at max, and the
        // remaining digits are still counted in consumed.
        value = (value > (max - digit) / 10) ? max : value * 10 + digit;
    }
    if (consumed)
        *consumed = i;
    return value;
}

std::int64_t leadingInteger(std::string_view text)
{
    bool negative = false;
    // Only one sign is read and blanks are not skipped. "-" alone, "+-5" and " 5" all give 0.
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    const std::int64_t magnitude = leadingDigits(text);
    return negative ? -magnitude : magnitude;
}

} // namespace tessaro::util
