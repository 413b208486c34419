#pragma once

#include "settings/SiteAddress.h"

#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

// Completions for a search keyword from the shopping suggestion service.
namespace tessaro::search {

/// The request address for `keyword`: the service's root, then
/// "/sug?code=utf-8&q=", the keyword's UTF-8 bytes percent-encoded (a blank
/// as "+"), and the fixed rest of the query, whose "_=" value is a constant
/// the service accepts, not the current time.
std::string suggestionRequestUrl(const settings::SiteAddress& host, std::string_view keyword);

/// The suggestions in a reply body (UTF-8 bytes): the JSON inside
/// "jsonp3(" … ")" and of it the texts at "result[i][0]", in order. The JSON
/// ends at the last ")" of the reply, so a suggestion with a closing bracket
/// in it keeps the rest of the list. A reply without the wrapper or with JSON
/// that does not parse gives no suggestion.
std::vector<std::string> readSuggestions(std::string_view replyBytes);

/// Asks the service at `host` for completions of `keyword`. Blocks for up to
/// the request's time-out, or until `stop` is requested; a failed request
/// gives no suggestion, as does an empty keyword, which is never sent.
std::vector<std::string> fetchSuggestions(const settings::SiteAddress& host, std::string_view keyword,
                                          std::stop_token stop = {});

} // namespace tessaro::search
