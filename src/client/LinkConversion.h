#pragma once

#include <stop_token>
#include <string>
#include <string_view>

namespace tessaro::client {

class ServiceClient;

/// How the two links of a conversion query are percent-encoded (as UTF-8):
/// the card's actions keep unreserved characters, the product-list page's
/// commands encode every character.
enum class LinkEncoding { KeepUnreserved, EncodeEverything };

/// The service's code of a deal's shop platform, from its platform text:
/// "2" for 京东, "1" for anything with 猫 or 淘, "3" otherwise (first match
/// wins).
std::string shopPlatformCode(std::string_view platformText);

/// The conversion query "url=" + resolved link + "&url2=" + source link +
/// "&pt=" + shopPlatformCode(platformText), both links encoded as asked.
std::string conversionQuery(std::string_view resolvedLink, std::string_view sourceLink, std::string_view platformText,
                            LinkEncoding encoding = LinkEncoding::KeepUnreserved);

/// What a conversion reply offers; either part may be empty.
struct ConvertedLink {
    std::string link;     ///< between "<url>" and "</url>"
    std::string password; ///< the shop password (口令), between "<tkl>" and "</tkl>"

    friend bool operator==(const ConvertedLink&, const ConvertedLink&) = default;
};

/// The converted link and the password cut from a conversion reply.
ConvertedLink readConversionReply(std::string_view reply);

/// Converts a deal's link through the Tessaro service: the query of the
/// resolved and the source link, the service's reply read. An unreachable
/// service gives both parts empty.
ConvertedLink convertDealLink(ServiceClient& client, std::string_view sourceLink, std::string_view resolvedLink,
                              std::string_view platformText, LinkEncoding encoding = LinkEncoding::KeepUnreserved,
                              std::stop_token stop = {});

} // namespace tessaro::client
