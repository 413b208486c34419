#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tessaro::settings {

/// Where a site or service is reached: scheme, host and an optional port.
struct SiteAddress {
    std::string scheme; ///< "http" or "https"
    std::string host;   ///< a name, an IPv4 address, or an IPv6 address in brackets
    int port = 0;       ///< 0: the scheme's own port, not written in root()

    /// "scheme://host" with ":port" when a port is set; no trailing "/".
    std::string root() const;
    /// The port a connection goes to: the set one, else 443 for https and 80 for http.
    int effectivePort() const;
    /// The same address on another port.
    SiteAddress withPort(int otherPort) const;

    /// Reads a host setting: a bare host ("www.example.com", "127.0.0.1:8080"),
    /// which takes `defaultScheme`, or "scheme://host[:port]" with scheme http or
    /// https, optionally ending in one "/". Blanks at both ends are ignored.
    /// Nothing when the text is none of these (empty, another scheme, a path,
    /// a port outside 1-65535).
    static std::optional<SiteAddress> parse(std::string_view setting, std::string_view defaultScheme);

    friend bool operator==(const SiteAddress&, const SiteAddress&) = default;
};

} // namespace tessaro::settings
