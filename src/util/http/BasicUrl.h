#pragma once

#include <string>
#include <string_view>

namespace tessaro::util {

/// fetchBasic's own reading of a URL, on a lower-cased copy: no "https://" or
/// "http://" means http; the host is the text up to the next "/" (or a "?" or
/// "#" right after the host) without any ":port" (an IPv6 literal keeps its
/// brackets); the port is the number after the host part's last ":", else 443
/// for https and 80 for http; the path is the rest as written (case kept,
/// "/" put before a bare query), or "/".
struct BasicUrl {
    bool https = false;
    std::string host;
    int port = 80;
    std::string path = "/";

    /// The URL to request: scheme://host:port/path.
    std::string toString() const;
};

BasicUrl parseBasicUrl(std::string_view url);

} // namespace tessaro::util
