#include "notify/PushChannels.h"

#include "notify/PushKey.h"

#include "util/http/HttpClient.h"
#include "util/text/Charset.h"
#include "util/text/UrlCoding.h"

#include <cstdio>

namespace tessaro::notify {

namespace {

// A push service that accepts a connection and then says nothing costs a
// pass this long per push, not the transfer ceiling.
constexpr int PushTimeoutSeconds = 10;

util::BasicOptions pushRequest()
{
    util::BasicOptions options;
    options.timeoutSeconds = PushTimeoutSeconds;
    return options;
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
std::string jsonString(std::string_view value)
{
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
    const std::string url = settings.xizhiBaseAddress().root() + "/" + queryValue(key) + "?title=" + queryValue(title)
                          + "&content=" + queryValue(content);
    return util::utf8ToText(util::fetchBasic(url, pushRequest(), stop).body);
}

std::string pushJishida(const settings::Settings& settings, std::string_view key, std::string_view head,
                        std::string_view body, std::stop_token stop)
{
    if (!isWellFormedPushKey(key))
        return {};
    const std::string url = settings.jishidaBaseAddress().root() + "/send?key=" + queryValue(key)
                          + "&head=" + queryValue(head) + "&body=" + queryValue(body);
    return util::utf8ToText(util::fetchBasic(url, pushRequest(), stop).body);
}

std::string pushWxPusher(const settings::Settings& settings, std::string_view uid, std::string_view content,
                         std::string_view summary, std::string_view url, std::stop_token stop)
{
    util::DataOptions options;
    options.methodCode = util::Post;
    options.bodyText = wxPusherMessage(settings.wxPusherAppToken(), content, summary, uid, url);
    options.extraHeaders = "Content-Type:application/json";
    options.timeoutSeconds = PushTimeoutSeconds;
    const util::DataReply reply =
        util::fetchData(settings.wxPusherBaseAddress().root() + "/api/send/message", options, stop);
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
