#pragma once

#include <string_view>

namespace tessaro::server {

/// Whether `url` is on the deal site whose root is `siteRoot`
/// ("https://search.example.com"): its host is the site's host or lies in
/// the site's domain (the host without its first label when the host has
/// three labels or more: deal pages on "www.example.com" belong to
/// "search.example.com"). An address by number must match exactly. Schemes
/// and ports do not matter.
bool isSiteAddress(std::string_view url, std::string_view siteRoot);

} // namespace tessaro::server
