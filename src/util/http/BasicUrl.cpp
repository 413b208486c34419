#include "util/http/BasicUrl.h"

#include "util/text/AsciiText.h"

#include <optional>

namespace tessaro::util {

BasicUrl parseBasicUrl(std::string_view url)
{
    // Lower-casing ASCII keeps every byte in place, so positions found in the
    // copy are positions in the URL as written.
    const std::string lower = lowerAscii(url);
    BasicUrl parsed;

    std::size_t hostStart = 0;
    if (lower.starts_with("https://")) {
        parsed.https = true;
        hostStart = 8;
    } else if (lower.starts_with("http://")) {
        hostStart = 7;
    }

    // The host part ends at the path, and also at a query or fragment that
    // follows the host directly: "http://host?q" names the host "host".
    auto hostEnd = lower.find_first_of("/?#", hostStart);
    if (hostEnd == std::string::npos)
        hostEnd = lower.size();
    const std::string_view hostPart = std::string_view(lower).substr(hostStart, hostEnd - hostStart);

    std::string_view portText;
    const auto bracket = hostPart.starts_with('[') ? hostPart.find(']') : std::string_view::npos;
    if (bracket != std::string_view::npos) {
        // An IPv6 literal keeps its colons: the port follows "]:".
        parsed.host = hostPart.substr(0, bracket + 1);
        const auto rest = hostPart.substr(bracket + 1);
        if (rest.starts_with(':'))
            portText = rest.substr(1);
    } else {
        parsed.host = hostPart.substr(0, hostPart.find(':'));
        const auto lastColon = hostPart.rfind(':');
        if (lastColon != std::string_view::npos)
            portText = hostPart.substr(lastColon + 1);
    }

    // The default port follows the scheme, so a host that merely begins with
    // "https" is still reached over plain http on port 80.
    parsed.port = parsePort(portText).value_or(parsed.https ? 443 : 80);

    if (hostEnd == url.size())
        parsed.path = "/";
    else if (url[hostEnd] == '/')
        parsed.path = url.substr(hostEnd);
    else
        parsed.path = "/" + std::string(url.substr(hostEnd));
    return parsed;
}

std::string BasicUrl::toString() const
{
    return (https ? "https://" : "http://") + host + ":" + std::to_string(port) + path;
}

} // namespace tessaro::util
