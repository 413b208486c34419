/*
 * Holds the trusted proxy ranges and uses them to decide which forwarding headers to believe.
 * readAddress normalises every address to 16 bytes, IPv4 as ::ffff:a.b.c.d, so one prefix
 * comparison in trusts serves both families. parse builds the ranges from the setting; clientOf
 * walks X-Forwarded-For from the right through trusts; schemeOf reads the first X-Forwarded-Proto
 * value, and only for a trusted peer. canonicalText prints an address back in a single form.
 */
#include "server/ProxyTrust.h"

#include "server/SettingRow.h"

#include <algorithm>
#include <arpa/inet.h>

namespace tessaro::server {

namespace {

// In the mapped form the IPv4 bytes start at byte 12, after ten zero bytes and two 0xff bytes.
constexpr std::size_t V4MappedOffset = 12;

bool isListSeparator(char c)
{
    // Commas and blanks separate entries alike, and runs of them are skipped, so "a, b" and "a b"
    // read the same.
    return c == ',' || c == ' ' || c == '\t';
}

std::string_view trimmedEntry(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

// An address as one text however it was written ("[::1]", "::ffff:1.2.3.4"),
// so that one client is one key of the request rate.
std::string canonicalText(const std::array<std::uint8_t, 16>& address)
{
    char text[INET6_ADDRSTRLEN] = {};
    const bool mapped = std::all_of(address.begin(), address.begin() + 10, [](std::uint8_t b) { return b == 0; })
                     && address[10] == 0xff && address[11] == 0xff;
    if (mapped)
        inet_ntop(AF_INET, address.data() + V4MappedOffset, text, sizeof text);
    else
        inet_ntop(AF_INET6, address.data(), text, sizeof text);
    return text;
}

} // namespace

std::optional<std::array<std::uint8_t, 16>> ProxyTrust::readAddress(std::string_view text)
{
    // Addresses reach here in brackets from some proxies ("[::1]"), and with
    // a zone from link-local peers; neither is part of the address.
    if (text.size() > 2 && text.front() == '[' && text.back() == ']')
        text = text.substr(1, text.size() - 2);
    if (const std::size_t zone = text.find('%'); zone != std::string_view::npos)
        text = text.substr(0, zone);
    // A text longer than INET6_ADDRSTRLEN cannot be an address, so it is rejected before it is
    // copied.
    if (text.empty() || text.size() > INET6_ADDRSTRLEN)
        return std::nullopt;
    const std::string name(text);
    std::array<std::uint8_t, 16> address{};
    in_addr v4{};
    if (inet_pton(AF_INET, name.c_str(), &v4) == 1) {
        address[10] = 0xff;
        address[11] = 0xff;
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(&v4.s_addr);
        std::copy(bytes, bytes + 4, address.begin() + V4MappedOffset);
        return address;
    }
    in6_addr v6{};
    // An IPv6 text that is itself v4-mapped yields the same bytes as the plain IPv4 text, so both
    // match the same ranges.
    if (inet_pton(AF_INET6, name.c_str(), &v6) == 1) {
        std::copy(v6.s6_addr, v6.s6_addr + 16, address.begin());
        return address;
    }
    return std::nullopt;
}

std::optional<ProxyTrust> ProxyTrust::parse(std::string_view list, std::string* why)
{
    ProxyTrust trust;
    std::size_t at = 0;
    while (at < list.size()) {
        if (isListSeparator(list[at])) {
            ++at;
            continue;
        }
        std::size_t end = at;
        while (end < list.size() && !isListSeparator(list[end]))
            ++end;
        const std::string_view entry = list.substr(at, end - at);
        at = end;

        const std::size_t slash = entry.find('/');
        const std::string_view host = entry.substr(0, slash);
        const std::optional<std::array<std::uint8_t, 16>> address = readAddress(host);
        // The family is judged by a colon in the text, which fixes the prefix limit at 32 or 128
        // and the default to a single address.
        const bool v4 = host.find(':') == std::string_view::npos;
        std::optional<int> bits = v4 ? 32 : 128;
        if (slash != std::string_view::npos)
            bits = wholeNumberIn(entry.substr(slash + 1), 0, v4 ? 32 : 128);
        // One bad entry rejects the whole list; no partial trust is returned.
        if (!address || !bits) {
            if (why)
                *why = "'" + std::string(entry) + "' is no address or CIDR range";
            return std::nullopt;
        }
        Range range;
        range.address = *address;
        range.prefixBits = v4 ? *bits + 8 * static_cast<int>(V4MappedOffset) : *bits;
        trust.ranges_.push_back(range);
    }
    return trust;
}

bool ProxyTrust::trusts(std::string_view address) const
{
    // With nothing trusted the peer's text need not even be read.
    if (ranges_.empty())
        return false;
    const std::optional<std::array<std::uint8_t, 16>> peer = readAddress(address);
    if (!peer)
        return false;
    for (const Range& range : ranges_) {
        int bits = range.prefixBits;
        bool inside = true;
        // Whole bytes are compared while at least 8 bits remain, then one partial mask: 100 bits
        // compare 12 full bytes and byte 12 under 0xf0. A prefix of 0 compares nothing and so
        // matches every address.
        for (std::size_t i = 0; i < 16 && bits > 0 && inside; ++i, bits -= 8) {
            const std::uint8_t mask = bits >= 8 ? 0xff : static_cast<std::uint8_t>(0xff << (8 - bits));
            inside = ((*peer)[i] & mask) == (range.address[i] & mask);
        }
        if (inside)
            return true;
    }
    return false;
}

std::string ProxyTrust::clientOf(std::string_view peer, std::string_view forwardedFor) const
{
    // An untrusted peer's header is ignored, since any client can write it.
    if (!trusts(peer))
        return std::string(peer);
    std::string_view rest = forwardedFor;
    while (!rest.empty()) {
        // Walks from the right, because the last entry was appended by the nearest proxy.
        const std::size_t comma = rest.rfind(',');
        const std::string_view entry = trimmedEntry(comma == std::string_view::npos ? rest : rest.substr(comma + 1));
        rest = comma == std::string_view::npos ? std::string_view() : rest.substr(0, comma);
        // Empty entries, as from ",," or a trailing comma, are skipped.
        if (entry.empty())
            continue;
        const std::optional<std::array<std::uint8_t, 16>> address = readAddress(entry);
        // An entry that is no address decides for the peer rather than passing a guess on.
        if (!address)
            return std::string(peer);
        if (!trusts(entry) || rest.empty())
            return canonicalText(*address);
    }
    // Reached only when the header is empty or holds only blank entries.
    return std::string(peer);
}

std::optional<std::string> ProxyTrust::schemeOf(std::string_view peer, std::string_view forwardedProto) const
{
    if (!trusts(peer))
        return std::nullopt;
    // A chain of proxies may each add a value; the first is what the client used.
    std::string first(trimmedEntry(forwardedProto.substr(0, forwardedProto.find(','))));
    for (char& c : first)
        c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    if (first == "http" || first == "https")
        return first;
    return std::nullopt;
}

} // namespace tessaro::server
