/*
 * Turns host settings into SiteAddress values and renders them back. parse() trims the text and
 * settles the scheme, then splits host from port along one of two paths: a bracketed IPv6 literal
 * or a plain name. It checks each part with the helpers below. root() and effectivePort() read
 * only the stored fields, where port 0 stands for the scheme's own port.
 */
#include "settings/SiteAddress.h"

#include "util/text/AsciiText.h"

#include <algorithm>

namespace tessaro::settings {

namespace {

bool isHostName(std::string_view host)
{
    if (host.empty())
        return false;
    // The allowed characters include no '/', '@' or blank, so a path or user@host fails here.
    return std::all_of(host.begin(), host.end(),
                       [](char c) { return util::isAsciiAlphanumeric(c) || c == '-' || c == '.' || c == '_'; });
}

bool isBracketedIpv6(std::string_view host)
{
    // Needs at least two characters between the brackets, so "[]" and "[:]" are refused.
    if (host.size() < 4 || host.front() != '[' || host.back() != ']')
        return false;
    return std::all_of(host.begin() + 1, host.end() - 1,
                       [](char c) { return util::isAsciiHexDigit(c) || c == ':' || c == '.'; });
}

} // namespace

std::string SiteAddress::root() const
{
    std::string text = scheme + "://" + host;
    if (port != 0)
        text += ":" + std::to_string(port);
    return text;
}

int SiteAddress::effectivePort() const
{
    if (port != 0)
        return port;
    // Any scheme but "https" counts as http here; parse() only ever stores those two.
    return scheme == "https" ? 443 : 80;
}

SiteAddress SiteAddress::withPort(int otherPort) const
{
    SiteAddress other = *this;
    other.port = otherPort;
    return other;
}

std::optional<SiteAddress> SiteAddress::parse(std::string_view setting, std::string_view defaultScheme)
{
    std::string_view text = util::trimAscii(setting);
    SiteAddress address;
    if (auto schemeEnd = text.find("://"); schemeEnd != std::string_view::npos) {
        address.scheme = util::lowerAscii(text.substr(0, schemeEnd));
        text.remove_prefix(schemeEnd + 3);
    } else {
        address.scheme = util::lowerAscii(defaultScheme);
    }
    if (address.scheme != "http" && address.scheme != "https")
        return std::nullopt;
    if (!text.empty() && text.back() == '/')
        text.remove_suffix(1);

    // An IPv6 literal keeps its brackets; its colons are not a port separator.
    std::string_view host = text;
    std::string_view portText;
    bool hasPort = false;
    // Text after "]" must be empty or begin with ':'. "[::1]x" is refused, and "[::1]:" goes on to
    // parsePort with empty port text.
    if (!text.empty() && text.front() == '[') {
        auto close = text.find(']');
        if (close == std::string_view::npos)
            return std::nullopt;
        host = text.substr(0, close + 1);
        std::string_view rest = text.substr(close + 1);
        if (!rest.empty()) {
            if (rest.front() != ':')
                return std::nullopt;
            portText = rest.substr(1);
            hasPort = true;
        }
        if (!isBracketedIpv6(host))
            return std::nullopt;
    } else {
        // Only the first colon splits, so a second colon stays in the port text for parsePort to
        // judge.
        if (auto colon = text.find(':'); colon != std::string_view::npos) {
            host = text.substr(0, colon);
            portText = text.substr(colon + 1);
            hasPort = true;
        }
        if (!isHostName(host))
            return std::nullopt;
    }
    if (hasPort) {
        auto port = util::parsePort(portText);
        if (!port)
            return std::nullopt;
        address.port = *port;
    }
    address.host = util::lowerAscii(host);
    return address;
}

} // namespace tessaro::settings
