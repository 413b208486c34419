#pragma once

#include <string>
#include <string_view>

// What fetchPage reads out of a reply's header block and body.
namespace tessaro::util {

/// The status line's text from its 10th character up to the first CR LF:
/// "HTTP/1.1 200 OK" gives "200 OK".
std::string statusTextOf(std::string_view headerBlock);

/// The rest of the line whose first 10 characters are "Location: " (any case);
/// every such line sets it, so the last one counts. Empty without one.
std::string redirectTargetOf(std::string_view headerBlock);

/// The charset a page declares in a meta tag within its first 1024 bytes
/// (searched on the raw bytes, any case), or empty text.
std::string declaredCharset(std::string_view body);

/// The body as program text: decoded from its declared charset (gb2312, gbk,
/// x-gbk and gb18030 as GB18030), or, without one or with a label the
/// converter does not know, as UTF-8 when valid and GB18030 otherwise.
std::string decodePageBody(std::string_view body);
/// decodePageBody taking the body: one that needs no conversion (valid UTF-8,
/// declared so or not declared) becomes the text without a copy.
std::string takePageText(std::string&& body);

} // namespace tessaro::util
