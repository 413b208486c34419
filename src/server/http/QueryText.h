#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tessaro::server {

/// The value of `key` in a query or form text ("a=1&b=2"), percent-decoded
/// the way the program decodes ("+" a blank, the bytes taken as UTF-8 when
/// valid, else GB18030); the first occurrence wins. Nothing when the key is
/// absent; a key without "=" has the empty value.
std::optional<std::string> queryValue(std::string_view query, std::string_view key);

/// The query part of a request target: the text after the first "?".
std::string_view queryOf(std::string_view target);

} // namespace tessaro::server
