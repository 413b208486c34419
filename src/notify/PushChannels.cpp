#include "notify/PushChannels.h"

#include "notify/PushKey.h"

#include "util/http/BasicUrl.h"
#include "util/http/HttpClient.h"
#include "util/text/AsciiText.h"
#include "util/text/Charset.h"
#include "util/text/UrlCoding.h"

#include <cstdio>

namespace tessaro::notify {

namespace {

// A push service that accepts a connection and then says nothing costs a
// pass this long per push, not the transfer ceiling.
constexpr int PushTimeoutSeconds = 10;

// A push goes to the push service and nowhere else: a redirect, to
// whatever address it names, is not followed.
util::BasicOptions pushRequest()
{
    util::BasicOptions options;
    options.timeoutSeconds = PushTimeoutSeconds;
    options.noRedirect = true;
    return options;
}

// Whether `url` goes to the push service's configured address: the same
// scheme, host and port. Every push URL is built on that address with
// values that cannot leave their places, so this fails only for an address
// that is not set or usable; nothing is sent then.
bool goesTo(const std::string& url, const settings::SiteAddress& service)
{
    if (service.host.empty())
        return false;
    const util::BasicUrl parsed = util::parseBasicUrl(url);
    return parsed.https == (service.scheme == "https") && parsed.host == util::lowerAscii(service.host)
        && parsed.port == service.effectivePort();
}

std::string sendGet(const std::string& url, const settings::SiteAddress& service, std::stop_token stop)
{
    if (!goesTo(url, service))
        return {};
    return util::utf8ToText(util::fetchBasic(url, pushRequest(), stop).body);
}

// A title or text in a query: UTF-8, unreserved characters kept, a blank
// as "+".
std::string queryValue(std::string_view value)
{
    return util::urlEncode(value, true, true);
}

bool holds(std::string_view reply, std::string_view text)
{
    return reply.find(text) != std::string_view::npos;
}

// JSON string content: quotation mark, backslash and control characters
// escaped; everything else as it is (UTF-8).
std::string jsonString(std::string_view text)
{
    // A byte that is no UTF-8 would make the whole message unreadable.
    const std::string valid = util::sanitizeUtf8(text);
    const std::string_view value = valid;
    std::string out;
    out.reserve(value.size() + 2);
    for (const char c : value) {
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (static_cast<unsigned char>(c) < 0x20) {
                char escaped[7];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
                out += escaped;
            } else {
                out += c;
            }
        }
    }
    return out;
}

} // namespace

std::string pushXizhi(const settings::Settings& settings, std::string_view key, std::string_view title,
                      std::string_view content, std::stop_token stop)
{
    if (!isWellFormedPushKey(key))
        return {};
    const settings::SiteAddress service = settings.xizhiBaseAddress();
    // The key is a path segment: encoded as one, though a well-formed key
    // holds nothing to encode.
    const std::string url = service.root() + "/" + util::percentEncodeBytes(key, true) + "?title=" + queryValue(title)
                          + "&content=" + queryValue(content);
    return sendGet(url, service, stop);
}

std::string pushJishida(const settings::Settings& settings, std::string_view key, std::string_view head,
                        std::string_view body, std::stop_token stop)
{
    if (!isWellFormedPushKey(key))
        return {};
    const settings::SiteAddress service = settings.jishidaBaseAddress();
    const std::string url =
        service.root() + "/send?key=" + queryValue(key) + "&head=" + queryValue(head) + "&body=" + queryValue(body);
    return sendGet(url, service, stop);
}

std::string pushWxPusher(const settings::Settings& settings, std::string_view uid, std::string_view content,
                         std::string_view summary, std::string_view url, std::stop_token stop)
{
    if (!isWellFormedWxPusherUid(uid))
        return {};
    const settings::SiteAddress service = settings.wxPusherBaseAddress();
    const std::string address = service.root() + "/api/send/message";
    if (!goesTo(address, service))
        return {};
    util::DataOptions options;
    options.methodCode = util::Post;
    options.noRedirect = true;
    options.bodyText = wxPusherMessage(settings.wxPusherAppToken(), content, summary, uid, url);
    options.extraHeaders = "Content-Type:application/json";
    options.timeoutSeconds = PushTimeoutSeconds;
    const util::DataReply reply = util::fetchData(address, options, stop);
    return util::utf8ToText(reply.body);
}

std::string wxPusherMessage(std::string_view appToken, std::string_view content, std::string_view summary,
                            std::string_view uid, std::string_view url)
{
    // Filled member by member: a value that happens to hold another
    // member's placeholder text never receives that member's value.
    std::string message = "{\r\n";
    message += "  \"appToken\":\"" + jsonString(appToken) + "\",\r\n";
    message += "  \"content\":\"" + jsonString(content) + "\",\r\n";
    message += "  \"summary\":\"" + jsonString(summary) + "\",\r\n";
    message += "  \"contentType\":2,\r\n";
    message += "  \"uids\":[\r\n";
    message += "      \"" + jsonString(uid) + "\"\r\n";
    message += "  ],\r\n";
    message += "  \"url\":\"" + jsonString(url) + "\", \r\n";
    message += "  \"verifyPay\":false\r\n";
    message += "}";
    return message;
}

bool xizhiAccepted(std::string_view reply)
{
    return holds(reply, "200");
}

bool jishidaAccepted(std::string_view reply)
{
    return holds(reply, "true");
}

WxPusherOutcome wxPusherOutcome(std::string_view reply)
{
    if (holds(reply, "不存在"))
        return WxPusherOutcome::UnknownUid;
    if (holds(reply, "未订阅应用"))
        return WxPusherOutcome::NotSubscribed;
    return holds(reply, "创建发送任务成功") ? WxPusherOutcome::Accepted : WxPusherOutcome::Failed;
}

} // namespace tessaro::notify
