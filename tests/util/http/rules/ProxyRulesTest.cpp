/*
 * Checks the helpers that turn a proxy address into proxy-list entries, pick the proxy that
 * applies to a URL, and build a Basic proxy credential. The entry helpers put "http=" in front
 * only when the URL is plain http, and give nothing for an empty address. transportProxyFor reads
 * such entries, including "; "-separated lists, and returns the first proxy that fits the URL's
 * scheme, written as a URL with a scheme of its own.
 */
#include "util/http/ProxyRules.h"

#include <gtest/gtest.h>

#include <string>

namespace tessaro::util::proxy_rules_test {
namespace {

TEST(ProxyEntries, HttpUrlsGetTheHttpPrefix)
{
    EXPECT_EQ(pageProxyEntry("127.0.0.1:8080", "http://a.example/"), "http=127.0.0.1:8080");
    // The scheme is matched without regard to case, so an https URL in capitals still gets no
    // prefix.
    EXPECT_EQ(pageProxyEntry("127.0.0.1:8080", "HTTPS://a.example/"), "127.0.0.1:8080");
    EXPECT_EQ(pageProxyEntry("", "http://a.example/"), "");

    // With the SOCKS flag set, the SOCKS entry is given whatever the URL's scheme.
    EXPECT_EQ(basicProxyEntry("127.0.0.1:1080", "https://a.example/", true), "SOCKS=127.0.0.1:1080");
    EXPECT_EQ(basicProxyEntry("127.0.0.1:8080", "Https://a.example/", false), "127.0.0.1:8080");
    // A URL with no scheme is treated as plain http.
    EXPECT_EQ(basicProxyEntry("127.0.0.1:8080", "a.example/x", false), "http=127.0.0.1:8080");
    EXPECT_EQ(basicProxyEntry("", "http://a.example/", true), "");
}

struct TransportCase {
    std::string name;
    std::string entry;
    std::string url;
    std::string expected;
};

class TransportProxyFor : public ::testing::TestWithParam<TransportCase> {};

TEST_P(TransportProxyFor, ChoosesTheProxyThatApplies)
{
    EXPECT_EQ(transportProxyFor(GetParam().entry, GetParam().url), GetParam().expected);
}

// Each case's name becomes its test name. A bare address applies to every scheme and an "http="
// entry only to http. A SOCKS entry, in any case, applies to any scheme and comes back as socks5h.
// An address that already has a scheme passes through.
INSTANTIATE_TEST_SUITE_P(
    Cases, TransportProxyFor,
    ::testing::Values(
        TransportCase{"PlainForHttp", "127.0.0.1:8080", "http://a/", "http://127.0.0.1:8080"},
        TransportCase{"PlainForHttps", "127.0.0.1:8080", "https://a/", "http://127.0.0.1:8080"},
        TransportCase{"HttpEntryForHttp", "http=127.0.0.1:8080", "http://a/", "http://127.0.0.1:8080"},
        TransportCase{"HttpEntryNotForHttps", "http=127.0.0.1:8080", "https://a/", ""},
        TransportCase{"HttpsEntryForHttps", "https=127.0.0.1:8443", "https://a/", "http://127.0.0.1:8443"},
        TransportCase{"SocksForAny", "SOCKS=127.0.0.1:1080", "http://a/", "socks5h://127.0.0.1:1080"},
        TransportCase{"SocksAnyCase", "socks=127.0.0.1:1080", "https://a/", "socks5h://127.0.0.1:1080"},
        TransportCase{"ListFirstThatApplies", "http=h1:1; https=h2:2", "https://a/", "http://h2:2"},
        TransportCase{"AddressWithScheme", "socks5://127.0.0.1:1080", "http://a/", "socks5://127.0.0.1:1080"},
        TransportCase{"Empty", "", "http://a/", ""}),
    [](const auto& info) { return info.param.name; });

TEST(ProxyAuthorizationValue, EncodesGb18030BytesInPaddedBase64)
{
    EXPECT_EQ(proxyAuthorizationValue("user", "pass"), "Basic dXNlcjpwYXNz");
    EXPECT_EQ(proxyAuthorizationValue("a", ""), "Basic YTo=");
    // User and password are joined with a colon before encoding, so even two empty strings give a
    // non-empty value.
    EXPECT_EQ(proxyAuthorizationValue("", ""), "Basic Og==");
    EXPECT_EQ(proxyAuthorizationValue("用户", "密码"), "Basic 08O7pzrD3MLr");
}

} // namespace
} // namespace tessaro::util::proxy_rules_test
