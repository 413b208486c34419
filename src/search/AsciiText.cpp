/*
 * Byte-wise ASCII helpers: case-insensitive equality, trimming of ASCII blanks and U+3000 from
 * both ends, and a saturating reader of leading decimal digits.
 */
#include "search/AsciiText.h"

#include <limits>

namespace tessaro::search {

bool isAsciiDigit(char c)
{
    return c >= '0' && c <= '9';
}

namespace {

char lowerAscii(char c)
{
    // Bytes outside A–Z pass unchanged, including every byte of a multi-byte UTF-8 character.
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool isAsciiBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

constexpr std::string_view IdeographicSpace = "\u3000";

} // namespace

bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (lowerAscii(a[i]) != lowerAscii(b[i]))
            return false;
    }
    return true;
}

std::string_view trimBlanks(std::string_view text)
{
    // Each pass strips either one ASCII blank or one whole three-byte ideographic space, so mixed
    // runs of both are removed entirely.
    for (;;) {
        if (!text.empty() && isAsciiBlank(text.front()))
            text.remove_prefix(1);
        else if (text.starts_with(IdeographicSpace))
            text.remove_prefix(IdeographicSpace.size());
        else
            break;
    }
    for (;;) {
        if (!text.empty() && isAsciiBlank(text.back()))
            text.remove_suffix(1);
        else if (text.ends_with(IdeographicSpace))
            text.remove_suffix(IdeographicSpace.size());
        else
            break;
    }
    return text;
}

std::int64_t leadingDigits(std::string_view text, std::size_t* consumed)
{
    constexpr std::int64_t max = std::numeric_limits<std::int64_t>::max();
    std::int64_t value = 0;
    std::size_t i = 0;
    for (; i < text.size() && isAsciiDigit(text[i]); ++i) {
        const int digit = text[i] - '0';
        // This tests whether value*10+digit would pass INT64_MAX before computing it. Once value
        // is saturated, the test stays true, so value stays at max: twenty nines give INT64_MAX,
        // with consumed 20.
        value = (value > (max - digit) / 10) ? max : value * 10 + digit;
    }
    if (consumed)
        *consumed = i;
    return value;
}

} // namespace tessaro::search
