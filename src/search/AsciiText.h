#pragma once

#include <cstdint>
#include <string_view>

namespace tessaro::search {

// Small ASCII-only text helpers shared by the vocabulary's parsers. They look
// at single bytes below 0x80 only, so they never split a UTF-8 character.

bool isAsciiDigit(char c);

bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b);

// `text` without blanks at both ends: ASCII white space and the ideographic
// space U+3000, which Chinese pages use as a blank.
std::string_view trimBlanks(std::string_view text);

// The value of the run of ASCII digits at the start of `text` (0 when there is
// none), saturating at INT64_MAX instead of overflowing. `consumed` receives
// the number of digits read.
std::int64_t leadingDigits(std::string_view text, std::size_t* consumed = nullptr);

} // namespace tessaro::search
