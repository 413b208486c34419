#pragma once

#include "util/text/Bytes.h"

#include <string>
#include <string_view>

// Percent-encoding for query strings and form bodies.
namespace tessaro::util {

/// Percent-encodes bytes: zero bytes are dropped; with `keepUnreserved`,
/// A-Z a-z 0-9 - . _ ' ( ) * are copied; a blank becomes "+"; every other byte
/// becomes "%XX" with upper-case hex digits.
std::string percentEncodeBytes(std::string_view bytes, bool keepUnreserved);

/// Percent-encodes a program text: its UTF-8 bytes with `asUtf8`, otherwise
/// its GB18030 bytes (the form some deal sites expect).
std::string urlEncode(std::string_view text, bool keepUnreserved, bool asUtf8);

/// Percent-decodes to raw bytes: "%" with two hex digits gives that byte;
/// "%" without two hex digits after it (such as a cut "%E" at the end) stays
/// as it stands; "+" gives a blank. Zero bytes, literal or decoded, are
/// dropped, so the rest of the text is never cut off.
Bytes urlDecodeBytes(std::string_view text);

/// urlDecodeBytes taken as program text: UTF-8 when the bytes are valid UTF-8,
/// otherwise GB18030.
std::string urlDecode(std::string_view text);

} // namespace tessaro::util
