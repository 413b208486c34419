#include "server/http/LinkConversionReply.h"

#include "util/text/UrlCoding.h"

namespace tessaro::server {

namespace {

std::string withoutMarkers(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        if (c == '<')
            out += "%3C";
        else if (c == '>')
            out += "%3E";
        else
            out += c;
    }
    return out;
}

std::string filled(std::string_view pattern, std::string_view link)
{
    constexpr std::string_view Placeholder = "{url}";
    const std::string encoded = util::urlEncode(link, true, true);
    std::string out;
    std::size_t from = 0;
    for (std::size_t at; (at = pattern.find(Placeholder, from)) != std::string_view::npos;
         from = at + Placeholder.size())
        out.append(pattern.substr(from, at - from)).append(encoded);
    out.append(pattern.substr(from));
    return out;
}

} // namespace

std::string linkConversionReply(const ServiceConfig& config, std::string_view link, std::string_view platformCode)
{
    const int platform = ServiceConfig::platformIndex(platformCode);
    const std::string& pattern = platform < 0 ? std::string() : config.conversionTemplates[platform];
    const std::string& password = platform < 0 ? std::string() : config.conversionPasswords[platform];
    std::string reply =
        "<url>" + withoutMarkers(pattern.empty() ? std::string(link) : filled(pattern, link)) + "</url>";
    if (!password.empty())
        reply += "<tkl>" + withoutMarkers(filled(password, link)) + "</tkl>";
    return reply;
}

} // namespace tessaro::server
