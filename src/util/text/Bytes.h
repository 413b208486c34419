#pragma once

#include <string>

namespace tessaro::util {

// An arbitrary byte string: a picture, a reply body, UTF-16 code units.
// Program text is std::string holding UTF-8; Bytes says "not necessarily text".
using Bytes = std::string;

} // namespace tessaro::util
