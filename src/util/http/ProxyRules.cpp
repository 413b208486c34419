/*
 * Turns the proxy text callers give into entries that record which URLs they apply to, then picks
 * the transport's proxy URL for one request. pageProxyEntry and basicProxyEntry build entries;
 * transportProxyFor reads them back; proxyAuthorizationValue builds the Basic credential text.
 */
#include "util/http/ProxyRules.h"

#include "util/text/AsciiText.h"
#include "util/text/Charset.h"

#include <openssl/evp.h>

#include <vector>

namespace tessaro::util {

namespace {

bool isHttpsUrl(std::string_view url)
{
    return lowerAscii(url.substr(0, 8)) == "https://";
}

// The items of a proxy list: separated by ";" or blanks.
std::vector<std::string_view> proxyItems(std::string_view list)
{
    constexpr std::string_view separators = "; \t";
    std::vector<std::string_view> items;
    std::size_t pos = 0;
    // Empty text, or text of separators only, gives no items; a last item without a trailing
    // separator sets pos to npos, which ends the loop.
    while ((pos = list.find_first_not_of(separators, pos)) != std::string_view::npos) {
        const auto end = list.find_first_of(separators, pos);
        items.push_back(list.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos));
        pos = end;
    }
    return items;
}

std::string proxyUrl(std::string_view scheme, std::string_view address)
{
    if (address.find("://") != std::string_view::npos)
        return std::string(address);
    return std::string(scheme) + "://" + std::string(address);
}

} // namespace

std::string pageProxyEntry(std::string_view proxy, std::string_view url)
{
    if (proxy.empty())
        return {};
    if (isHttpsUrl(url))
        return std::string(proxy);
    return "http=" + std::string(proxy);
}

std::string basicProxyEntry(std::string_view proxy, std::string_view url, bool socks)
{
    if (proxy.empty())
        return {};
    if (socks)
        return "SOCKS=" + std::string(proxy);
    return pageProxyEntry(proxy, url);
}

std::string transportProxyFor(std::string_view entry, std::string_view url)
{
    const bool https = isHttpsUrl(url);
    for (auto item : proxyItems(entry)) {
        const auto eq = item.find('=');
        // An item without "=" applies at once, whatever the URL's scheme.
        if (eq == std::string_view::npos)
            return proxyUrl("http", item);
        const auto scheme = lowerAscii(item.substr(0, eq));
        const auto address = item.substr(eq + 1);
        if (address.empty())
            continue;
        // The test SOCKS proxy and the usual ones speak SOCKS5; host names are
        // resolved by the proxy, as a proxy list entry leaves them to it.
        if (scheme == "socks")
            return proxyUrl("socks5h", address);
        if ((scheme == "http" && !https) || (scheme == "https" && https))
            return proxyUrl("http", address);
    }
    return {};
}

std::string proxyAuthorizationValue(std::string_view user, std::string_view password)
{
    std::string credentials(user);
    credentials += ':';
    credentials += password;
    const Bytes raw = toGb18030(credentials);

    // Four characters per started 3-byte group, plus the terminator EVP_EncodeBlock writes: 5
    // bytes need 9, giving 8 characters.
    std::string encoded(4 * ((raw.size() + 2) / 3) + 1, '\0');
    const int length =
        EVP_EncodeBlock(reinterpret_cast<unsigned char*>(encoded.data()),
                        reinterpret_cast<const unsigned char*>(raw.data()), static_cast<int>(raw.size()));
    encoded.resize(length > 0 ? static_cast<std::size_t>(length) : 0);
    return "Basic " + encoded;
}

} // namespace tessaro::util
