#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessaro::server {

/// The reverse proxies whose forwarding headers the service believes
/// (TrustedProxies: addresses and CIDR ranges, IPv4 and IPv6, separated by
/// commas or blanks). A request from any other peer is taken as it came: its
/// X-Forwarded-For and X-Forwarded-Proto are ignored, since any client can
/// write them.
class ProxyTrust {
public:
    /// None trusted.
    ProxyTrust() = default;

    /// The list as written, or the reason it cannot be read (naming the
    /// entry).
    static std::optional<ProxyTrust> parse(std::string_view list, std::string* why = nullptr);

    bool empty() const { return ranges_.empty(); }
    /// Whether `address` (as the socket gives it) lies in a trusted range.
    bool trusts(std::string_view address) const;

    /// The client of a request from `peer` with the X-Forwarded-For values
    /// `forwardedFor` (every such header, in order, joined by commas): the
    /// peer itself unless it is trusted; else the last address of the list
    /// that is not trusted (each proxy appends the peer it saw, so entries
    /// left of that one were written by the client and are not believed).
    /// A list that is empty, or whose deciding entry is no address, gives
    /// the peer.
    std::string clientOf(std::string_view peer, std::string_view forwardedFor) const;

    /// The scheme a client used, "http" or "https", as a trusted peer's
    /// X-Forwarded-Proto says; nothing from an untrusted peer or for any
    /// other value.
    std::optional<std::string> schemeOf(std::string_view peer, std::string_view forwardedProto) const;

    bool operator==(const ProxyTrust&) const = default;

private:
    struct Range {
        std::array<std::uint8_t, 16> address{}; // IPv4 as ::ffff:a.b.c.d
        int prefixBits = 128;
        bool operator==(const Range&) const = default;
    };
    static std::optional<std::array<std::uint8_t, 16>> readAddress(std::string_view text);

    std::vector<Range> ranges_;
};

} // namespace tessaro::server
