/*
 * Decides whether a URL belongs to a deal site by comparing hosts. hostOf cuts away the scheme,
 * path, user, port and IPv6 brackets and lower-cases what is left. isSiteAddress then accepts an
 * exact host match or, for a host given by name, any host within the site's domain.
 */
#include "server/scrape/SiteDomain.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace tessaro::server {

namespace {

// The host of an absolute URL, lower case, without user, port or brackets.
std::string hostOf(std::string_view url)
{
    const std::size_t scheme = url.find("://");
    if (scheme == std::string_view::npos)
        return {};
    url.remove_prefix(scheme + 3);
    url = url.substr(0, url.find_first_of("/?#"));
    if (const std::size_t at = url.rfind('@'); at != std::string_view::npos)
        url.remove_prefix(at + 1);
    if (url.starts_with('[')) {
        url = url.substr(1, url.find(']') - 1);
    } else if (const std::size_t colon = url.find(':'); colon != std::string_view::npos) {
        url = url.substr(0, colon);
    }
    std::string host(url);
    std::transform(host.begin(), host.end(), host.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // A trailing dot is dropped, so "example.com." equals "example.com".
    while (host.ends_with('.'))
        host.pop_back();
    return host;
}

bool isNumeric(std::string_view host)
{
    return host.find(':') != std::string_view::npos
        || std::all_of(host.begin(), host.end(), [](char c) { return c == '.' || (c >= '0' && c <= '9'); });
}

} // namespace

bool isSiteAddress(std::string_view url, std::string_view siteRoot)
{
    const std::string host = hostOf(url);
    const std::string site = hostOf(siteRoot);
    if (host.empty() || site.empty())
        return false;
    if (host == site)
        return true;
    if (isNumeric(site))
        return false;
    std::string_view domain = site;
    if (std::count(site.begin(), site.end(), '.') >= 2)
        domain.remove_prefix(site.find('.') + 1);
    return host == domain
        || (host.size() > domain.size() && host.ends_with(domain) && host[host.size() - domain.size() - 1] == '.');
}

} // namespace tessaro::server
