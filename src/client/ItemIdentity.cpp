/*
 * Maps a deal link to a shop-specific item key. partsOf splits the link into a lower-cased host
 * without port, a path and a query, dropping the fragment. itemKey then tries the JD, Taobao/Tmall
 * and Pinduoduo recognisers in that order and returns the first key found. When no recogniser
 * matches, or the link cannot be split, the link comes back unchanged.
 */
#include "client/ItemIdentity.h"

#include <algorithm>
#include <optional>

namespace tessaro::client {

namespace {

// The most digits an item number of any shop has; a longer one is no item.
constexpr std::size_t MaxItemDigits = 20;

// Path and query are views into the caller's link, so a LinkParts must not outlive it; the host is
// a copy because it is lower-cased.
struct LinkParts {
    std::string host; // lower case, without port
    std::string_view path;
    std::string_view query; // without "?" and fragment
};

std::optional<LinkParts> partsOf(std::string_view link)
{
    const std::size_t scheme = link.find("://");
    if (scheme == std::string_view::npos)
        return std::nullopt;
    std::string_view rest = link.substr(scheme + 3);
    if (const std::size_t fragment = rest.find('#'); fragment != std::string_view::npos)
        rest = rest.substr(0, fragment);
    const std::size_t end = rest.find_first_of("/?");
    std::string_view authority = rest.substr(0, end);
    // A link with user info before the host is not split at all, and so remains its own item.
    if (authority.find('@') != std::string_view::npos)
        return std::nullopt;
    if (const std::size_t port = authority.find(':'); port != std::string_view::npos)
        authority = authority.substr(0, port);
    LinkParts parts;
    parts.host.assign(authority);
    // Only ASCII A to Z are lowered; every other byte passes through unchanged.
    std::transform(parts.host.begin(), parts.host.end(), parts.host.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
    // Without "/" or "?" after the host, path and query stay empty, which none of the recognisers
    // accept.
    if (end == std::string_view::npos)
        return parts;
    rest = rest.substr(end);
    const std::size_t query = rest.find('?');
    parts.path = rest.substr(0, query);
    if (query != std::string_view::npos)
        parts.query = rest.substr(query + 1);
    return parts;
}

bool isItemNumber(std::string_view text)
{
    return !text.empty() && text.size() <= MaxItemDigits
        && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The value of `key` in a query, when it is an item number.
std::optional<std::string_view> numberParameter(std::string_view query, std::string_view key)
{
    // The first pair with a matching key decides. A non-number there gives nothing rather than
    // moving on, so "id=x&id=5" gives nothing.
    while (!query.empty()) {
        const std::size_t amp = query.find('&');
        const std::string_view pair = query.substr(0, amp);
        const std::size_t equals = pair.find('=');
        if (equals != std::string_view::npos && pair.substr(0, equals) == key) {
            const std::string_view value = pair.substr(equals + 1);
            return isItemNumber(value) ? std::optional(value) : std::nullopt;
        }
        if (amp == std::string_view::npos)
            break;
        query = query.substr(amp + 1);
    }
    return std::nullopt;
}

// `host` is `domain` or one of its subdomains.
bool underDomain(std::string_view host, std::string_view domain)
{
    // The dot check keeps "nottaobao.com" from counting as under "taobao.com", while
    // "m.taobao.com" does count.
    return host == domain
        || (host.size() > domain.size() && host.ends_with(domain) && host[host.size() - domain.size() - 1] == '.');
}

std::optional<std::string> jdItem(const LinkParts& link)
{
    std::string_view path = link.path;
    if (link.host == "item.jd.com") {
        // Drops the leading "/", so "/123.html" becomes "123.html"; the min keeps an empty path
        // from underflowing.
        path.remove_prefix(std::min<std::size_t>(1, path.size()));
    } else if (link.host == "item.m.jd.com" && path.starts_with("/product/")) {
        path.remove_prefix(9);
    } else {
        return std::nullopt;
    }
    if (!path.ends_with(".html"))
        return std::nullopt;
    // For example, "/product/123.html" on item.m.jd.com loses its nine-character prefix and then
    // ".html", leaving "123" to check, and gives "jd:123".
    path.remove_suffix(5);
    if (!isItemNumber(path))
        return std::nullopt;
    return "jd:" + std::string(path);
}

std::optional<std::string> taobaoItem(const LinkParts& link)
{
    if (!underDomain(link.host, "taobao.com") && !underDomain(link.host, "tmall.com"))
        return std::nullopt;
    // Any path ending in "/item.htm" or "/detail.htm" matches, so "/x/item.htm" counts too.
    if (!link.path.ends_with("/item.htm") && !link.path.ends_with("/detail.htm"))
        return std::nullopt;
    const auto id = numberParameter(link.query, "id");
    if (!id)
        return std::nullopt;
    return "tb:" + std::string(*id);
}

std::optional<std::string> pinduoduoItem(const LinkParts& link)
{
    if (!underDomain(link.host, "yangkeduo.com") || link.path != "/goods.html")
        return std::nullopt;
    const auto id = numberParameter(link.query, "goods_id");
    if (!id)
        return std::nullopt;
    return "pdd:" + std::string(*id);
}

} // namespace

std::string itemKey(std::string_view link)
{
    if (const std::optional<LinkParts> parts = partsOf(link)) {
        for (auto shop : {jdItem, taobaoItem, pinduoduoItem}) {
            if (std::optional<std::string> item = shop(*parts))
                return std::move(*item);
        }
    }
    return std::string(link);
}

} // namespace tessaro::client
