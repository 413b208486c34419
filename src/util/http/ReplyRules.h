#pragma once

#include <string>
#include <string_view>

// What fetchPage reads out of a reply's header block and body.
namespace tessaro::util {

/// The status line's text from its 10th character up to the first CR LF:
/// "HTTP/1.1 200 OK" gives "200 OK".
std::string statusTextOf(std::string_view headerBlock);

/// The rest of the first line whose first 10 characters are "Location: " (any case).
std::string redirectTargetOf(std::string_view headerBlock);

/// The charset a page declares in a meta tag within its first 1024 bytes
/// (searched on the raw bytes), or empty text.
std::string declaredCharset(std::string_view body);

/// The body as program text: decoded from its declared charset, or, without
/// one, as UTF-8 when valid and GB18030 otherwise.
std::string decodePageBody(std::string_view body);

} // namespace tessaro::util
