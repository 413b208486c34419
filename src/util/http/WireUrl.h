#pragma once

#include <string>
#include <string_view>

// How a caller's URL goes on the wire: bytes that may not stand in a URL
// (non-ASCII text, blanks) are percent-encoded as browsers do; everything else,
// existing escapes included, is left as written.
namespace tessaro::util {

std::string wireUrl(std::string_view url);

// True when `url` parses as an absolute http or https URL with a host.
bool isHttpUrl(std::string_view url);

} // namespace tessaro::util
