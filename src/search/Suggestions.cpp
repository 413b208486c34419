/*
 * Asks the shopping suggestion service for keyword completions. fetchSuggestions skips empty
 * keywords and sends the address built by suggestionRequestUrl. It then passes a non-empty reply
 * body to readSuggestions, which unwraps the JSONP reply and collects the texts. Any missing
 * wrapper or unparsable JSON yields an empty list, so callers never see an error.
 */
#include "search/Suggestions.h"

#include "util/http/HttpClient.h"
#include "util/json/JsonDoc.h"
#include "util/text/Charset.h"
#include "util/text/UrlCoding.h"

namespace tessaro::search {

namespace {

constexpr std::string_view RequestPath = "/sug?code=utf-8&q=";
constexpr std::string_view RequestRest =
    "&extras=1&area=c2c&bucketid=atb_search&unid=&_=1691980622681&callback=jsonp3";
// This matches the callback name fixed in RequestRest, which is why the reply comes wrapped in it.
constexpr std::string_view WrapperStart = "jsonp3(";

} // namespace

std::string suggestionRequestUrl(const settings::SiteAddress& host, std::string_view keyword)
{
    std::string url = host.root();
    url += RequestPath;
    url += util::urlEncode(keyword, false, true);
    url += RequestRest;
    return url;
}

std::vector<std::string> readSuggestions(std::string_view replyBytes)
{
    const std::string text = util::utf8ToText(replyBytes);
    const std::size_t start = text.find(WrapperStart);
    if (start == std::string::npos)
        return {};
    const std::size_t from = start + WrapperStart.size();
    // The last bracket closes the wrapper: a first-bracket cut would end the
    // JSON inside any suggestion that itself holds a ")".
    const std::size_t end = text.rfind(')');
    // A reply whose last ")" lies before the wrapper's opening gives no suggestion. Without this
    // check, end - from would wrap around as an unsigned length.
    if (end == std::string::npos || end < from)
        return {};

    util::JsonDoc doc;
    if (!doc.parse(std::string_view(text).substr(from, end - from)))
        return {};
    std::vector<std::string> lines;
    const std::size_t count = doc.getCount("result");
    lines.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
        lines.push_back(doc.getText("result[" + std::to_string(i) + "][0]"));
    return lines;
}

std::vector<std::string> fetchSuggestions(const settings::SiteAddress& host, std::string_view keyword,
                                          std::stop_token stop)
{
    if (keyword.empty())
        return {};
    const util::DataReply reply = util::fetchData(suggestionRequestUrl(host, keyword), {}, stop);
    // An empty body is handled as a failed request and is never parsed.
    if (reply.body.empty())
        return {};
    return readSuggestions(reply.body);
}

} // namespace tessaro::search
