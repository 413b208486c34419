#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// ASCII-only helpers for protocol text, settings and the numbers inside page
// text (header names, labels, schemes, hosts, ports, counts). They look at
// bytes below 0x80 only, so they never change or split a UTF-8 character, and
// unlike <cctype> they do not depend on the C locale.
namespace tessaro::util {

/// The line end of protocol text (HTTP header lines).
inline constexpr std::string_view Crlf = "\r\n";

constexpr bool isAsciiDigit(char c)
{
    return c >= '0' && c <= '9';
}
constexpr bool isAsciiLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
constexpr bool isAsciiAlphanumeric(char c)
{
    return isAsciiLetter(c) || isAsciiDigit(c);
}
constexpr bool isAsciiHexDigit(char c)
{
    return isAsciiDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

constexpr char lowerAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}
constexpr char upperAscii(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

/// `text` with the ASCII letters in lower case.
std::string lowerAscii(std::string_view text);

/// Equality with ASCII letters compared without regard to case.
bool equalNoCase(std::string_view a, std::string_view b);

/// Whether `text` begins with `prefix`, ASCII letters compared without regard to case.
bool startsWithNoCase(std::string_view text, std::string_view prefix);

/// The first position at or after `from` where `key` occurs in `text`, ASCII
/// letters compared without regard to case; npos when it does not occur.
std::size_t findNoCase(std::string_view text, std::string_view key, std::size_t from = 0);

inline bool containsNoCase(std::string_view text, std::string_view key)
{
    return findNoCase(text, key) != std::string_view::npos;
}

/// The blanks a trim removes: some ASCII bytes, and optionally the
/// ideographic space U+3000, which Chinese text uses as a blank. Each caller
/// names the set its text is defined with.
struct BlankSet {
    std::string_view ascii;
    bool ideographicSpace = false;
};

/// Space and tab: the blanks inside one line of a settings file.
inline constexpr BlankSet SpaceAndTab{" \t", false};
/// Space, tab, CR and LF: the blanks around protocol text and setting values.
inline constexpr BlankSet AsciiBlanks{" \t\r\n", false};
/// Every ASCII white-space byte and U+3000: the blanks around text cut from a page.
inline constexpr BlankSet AsciiWhiteSpaceAndIdeographic{" \t\r\n\v\f", true};
/// The half-width space and U+3000 alone: the blanks an edit box's stored text loses.
inline constexpr BlankSet SpaceAndIdeographic{" ", true};

/// `text` without the blanks of `blanks` at both ends.
std::string_view trim(std::string_view text, BlankSet blanks);

/// `text` without blanks, tabs, CR and LF at both ends.
inline std::string_view trimAscii(std::string_view text)
{
    return trim(text, AsciiBlanks);
}

/// A port number written as one to five ASCII digits with a value from 1 to
/// 65535; anything else (a sign, a blank, 0, a larger number) names no port.
std::optional<int> parsePort(std::string_view digits);

/// The value of the run of ASCII digits at the start of `text` (0 when there
/// is none), saturating at INT64_MAX instead of overflowing. `consumed`
/// receives the number of digits read.
std::int64_t leadingDigits(std::string_view text, std::size_t* consumed = nullptr);

/// An optional "+" or "-" followed by leadingDigits: the whole number at the
/// start of `text`, 0 when there is none. The magnitude saturates at
/// INT64_MAX, whose negation is representable.
std::int64_t leadingInteger(std::string_view text);

} // namespace tessaro::util
