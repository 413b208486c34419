/*
 * Table-driven checks of parseBasicUrl. Each case names an input and the expected https flag,
 * host, port, path and toString result; in every case here, the toString result spells out both
 * scheme and port.
 */
#include "util/http/BasicUrl.h"

#include <gtest/gtest.h>

#include <string>

namespace tessaro::util::basic_url_test {
namespace {

struct UrlCase {
    std::string name;
    std::string url;
    bool https;
    std::string host;
    int port;
    std::string path;
    std::string requestUrl;
};

class ParseBasicUrl : public ::testing::TestWithParam<UrlCase> {};

TEST_P(ParseBasicUrl, SplitsSchemeHostPortAndPath)
{
    const auto& c = GetParam();
    const auto url = parseBasicUrl(c.url);
    EXPECT_EQ(url.https, c.https);
    EXPECT_EQ(url.host, c.host);
    EXPECT_EQ(url.port, c.port);
    EXPECT_EQ(url.path, c.path);
    EXPECT_EQ(url.toString(), c.requestUrl);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ParseBasicUrl,
    ::testing::Values(
        UrlCase{"NoSchemeIsHttp", "example/a", false, "example", 80, "/a", "http://example:80/a"},
        UrlCase{"UpperCaseKeepsPathCase", "HTTPS://Host:8443/Path?Q", true, "host", 8443, "/Path?Q",
                "https://host:8443/Path?Q"},
        UrlCase{"HttpsDefaultPort", "https://a.example/c/D", true, "a.example", 443, "/c/D",
                "https://a.example:443/c/D"},
        UrlCase{"NoPath", "http://Example.COM", false, "example.com", 80, "/", "http://example.com:80/"},
        UrlCase{"PortNoPath", "http://127.0.0.1:8080", false, "127.0.0.1", 8080, "/", "http://127.0.0.1:8080/"},
        UrlCase{"PortBareHost", "127.0.0.1:9000/x", false, "127.0.0.1", 9000, "/x", "http://127.0.0.1:9000/x"},
        // The default port follows the scheme, not the first letters of a host.
        UrlCase{"HostBeginningWithHttps", "https-mirror.example/x", false, "https-mirror.example", 80, "/x",
                "http://https-mirror.example:80/x"},
        UrlCase{"QueryRightAfterHost", "http://h.example?q=A", false, "h.example", 80, "/?q=A",
                "http://h.example:80/?q=A"},
        UrlCase{"Ipv6Literal", "http://[::1]:8080/x", false, "[::1]", 8080, "/x", "http://[::1]:8080/x"},
        UrlCase{"Ipv6LiteralDefaultPort", "https://[::1]/", true, "[::1]", 443, "/", "https://[::1]:443/"},
        UrlCase{"PortNotANumber", "http://h:abc/", false, "h", 80, "/", "http://h:80/"},
        UrlCase{"PortOutOfRange", "https://h:70000/", true, "h", 443, "/", "https://h:443/"}),
    [](const auto& info) { return info.param.name; });

} // namespace
} // namespace tessaro::util::basic_url_test
