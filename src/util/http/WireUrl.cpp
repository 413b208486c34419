/*
 * Prepares a caller's URL for the wire and checks whether a URL is an absolute http or https
 * address with a host, relying on libcurl's URL parser for the check.
 */
#include "util/http/WireUrl.h"

#include "util/http/CurlHandles.h"

namespace tessaro::util {

std::string wireUrl(std::string_view url)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(url.size());
    for (char c : url) {
        const auto byte = static_cast<unsigned char>(c);
        // Only bytes from '!' to '~' pass unchanged. Space, control bytes, DEL and every byte of a
        // UTF-8 sequence are escaped, so "é" (C3 A9) becomes %C3%A9, and an existing "%41" stays
        // as written.
        if (byte > 0x20 && byte < 0x7f) {
            out.push_back(c);
        } else {
            out.push_back('%');
            out.push_back(hex[byte >> 4]);
            out.push_back(hex[byte & 0x0f]);
        }
    }
    return out;
}

bool isHttpUrl(std::string_view url)
{
    CurlUrl parsed(curl_url());
    if (!parsed || curl_url_set(parsed.get(), CURLUPART_URL, std::string(url).c_str(), 0) != CURLUE_OK)
        return false;
    char* rawScheme = nullptr;
    char* rawHost = nullptr;
    const bool haveScheme = curl_url_get(parsed.get(), CURLUPART_SCHEME, &rawScheme, 0) == CURLUE_OK;
    CurlText scheme(rawScheme);
    const bool haveHost = curl_url_get(parsed.get(), CURLUPART_HOST, &rawHost, 0) == CURLUE_OK;
    CurlText host(rawHost);
    if (!haveScheme || !haveHost || !host || !*host.get())
        return false;
    const std::string_view name(scheme.get());
    return name == "http" || name == "https";
}

} // namespace tessaro::util
