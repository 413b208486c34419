/*
 * Builds the service's link-conversion query, sends it through the client's convertLink, and cuts
 * the converted link and the shop password from the tags of the reply.
 */
#include "client/LinkConversion.h"

#include "client/ServiceClient.h"
#include "util/text/TextCutting.h"
#include "util/text/UrlCoding.h"

namespace tessaro::client {

std::string shopPlatformCode(std::string_view platformText)
{
    const auto holds = [&](std::string_view part) { return platformText.find(part) != std::string_view::npos; };
    // Order matters: a text holding both "京东" and "淘" gives "2".
    if (holds("京东"))
        return "2";
    if (holds("猫") || holds("淘"))
        return "1";
    return "3";
}

std::string conversionQuery(std::string_view resolvedLink, std::string_view sourceLink, std::string_view platformText,
                            LinkEncoding encoding)
{
    const bool keepUnreserved = encoding == LinkEncoding::KeepUnreserved;
    // Both links are encoded with the same flags. The resolved link goes first as "url" and the
    // source link second as "url2", the reverse of the parameter order.
    return "url=" + util::urlEncode(resolvedLink, keepUnreserved, true)
         + "&url2=" + util::urlEncode(sourceLink, keepUnreserved, true) + "&pt=" + shopPlatformCode(platformText);
}

ConvertedLink readConversionReply(std::string_view reply)
{
    return {util::textBetween(reply, "<url>", "</url>"), util::textBetween(reply, "<tkl>", "</tkl>")};
}

ConvertedLink convertDealLink(ServiceClient& client, std::string_view sourceLink, std::string_view resolvedLink,
                              std::string_view platformText, LinkEncoding encoding, std::stop_token stop)
{
    return readConversionReply(client.convertLink(conversionQuery(resolvedLink, sourceLink, platformText, encoding),
                                                  stop));
}

} // namespace tessaro::client
