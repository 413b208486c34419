#include "app/SiteAddress.h"

#include <algorithm>
#include <cctype>

namespace tessaro::app {

namespace {

// The unsigned char parameter keeps bytes above 127 from reaching std::tolower as negative values,
// which would be undefined.
std::string lowerAscii(std::string_view text)
{
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

std::string_view trimmed(std::string_view text)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return text;
}

// Allowing at most five digits keeps port within int before the range check. Signs and spaces
// fail, while leading zeros pass, so "08080" gives 8080 but "0" and "00000" fail.
std::optional<int> parsePort(std::string_view digits)
{
    if (digits.empty() || digits.size() > 5)
        return std::nullopt;
    int port = 0;
    for (char c : digits) {
        if (c < '0' || c > '9')
            return std::nullopt;
        port = port * 10 + (c - '0');
    }
    if (port < 1 || port > 65535)
        return std::nullopt;
    return port;
}

bool isHostName(std::string_view host)
{
    if (host.empty())
        return false;
    return std::all_of(host.begin(), host.end(), [](unsigned char c) {
        return std::isalnum(c) || c == '-' || c == '.' || c == '_';
    });
}

// At least four bytes means two or more characters between the brackets, as in "[::]". Dots are
// allowed for an embedded IPv4 tail.
bool isBracketedIpv6(std::string_view host)
{
    if (host.size() < 4 || host.front() != '[' || host.back() != ']')
        return false;
    return std::all_of(host.begin() + 1, host.end() - 1, [](unsigned char c) {
        return std::isxdigit(c) || c == ':' || c == '.';
    });
}

} // namespace

std::string SiteAddress::root() const
{
    std::string text = scheme + "://" + host;
    if (port != 0)
        text += ":" + std::to_string(port);
    return text;
}

// Any scheme other than https gives 80; parse only produces http and https.
int SiteAddress::effectivePort() const
{
    if (port != 0)
        return port;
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
    std::string_view text = trimmed(setting);
    SiteAddress address;
    if (auto schemeEnd = text.find("://"); schemeEnd != std::string_view::npos) {
        address.scheme = lowerAscii(text.substr(0, schemeEnd));
        text.remove_prefix(schemeEnd + 3);
    } else {
        address.scheme = lowerAscii(defaultScheme);
    }
    if (address.scheme != "http" && address.scheme != "https")
        return std::nullopt;
    // Only one trailing slash is removed, so a path is rejected: "a.com/x/" leaves "a.com/x",
    // whose slash then fails isHostName.
    if (!text.empty() && text.back() == '/')
        text.remove_suffix(1);

    // An IPv6 literal keeps its brackets; its colons are not a port separator.
    std::string_view host = text;
    std::string_view portText;
    bool hasPort = false;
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
        // The split is at the first colon, so an unbracketed IPv6 address such as "::1" leaves an
        // empty host and fails.
        if (auto colon = text.find(':'); colon != std::string_view::npos) {
            host = text.substr(0, colon);
            portText = text.substr(colon + 1);
            hasPort = true;
        }
        if (!isHostName(host))
            return std::nullopt;
    }
    // "a.com:" sets hasPort with no digits, which parsePort rejects.
    if (hasPort) {
        auto port = parsePort(portText);
        if (!port)
            return std::nullopt;
        address.port = *port;
    }
    address.host = lowerAscii(host);
    return address;
}

} // namespace tessaro::app
