#pragma once

#include <string>
#include <string_view>

// Proxy entries as the callers write them ("host:port", "http=host:port",
// "SOCKS=host:port") turned into what the transport uses.
namespace tessaro::util {

/// fetchPage's proxy entry: the text unchanged for https URLs, "http=" + text for http URLs.
std::string pageProxyEntry(std::string_view proxy, std::string_view url);

/// fetchBasic's proxy entry: "SOCKS=" + text with `socks`, otherwise as pageProxyEntry
/// (https when the URL begins with "https://", any case).
std::string basicProxyEntry(std::string_view proxy, std::string_view url, bool socks);

/// The proxy URL the transport uses for `url` under a proxy entry: "http://host:port"
/// for a plain or "http=" entry ("http=" applies to http URLs only, "https=" to
/// https URLs only), "socks5h://host:port" for "SOCKS=" (prefixes in any case);
/// empty when no entry applies (the request goes direct). An entry may be a list
/// separated by ";" or blanks: the first item that applies is taken. An address
/// that already carries a scheme ("socks5://h:1") is used as it stands.
std::string transportProxyFor(std::string_view entry, std::string_view url);

/// "Basic " + Base64 of the GB18030 bytes of user ":" password.
std::string proxyAuthorizationValue(std::string_view user, std::string_view password);

} // namespace tessaro::util
