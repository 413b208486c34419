/*
 * Table-driven tests for SiteAddress::parse. It turns one host setting into a scheme, a
 * lower-cased host and a port, uses the given default scheme when the setting has none, and
 * refuses anything beyond an http or https origin, such as another scheme, a path, credentials, an
 * empty host or a bad port. A second test checks the effective port and withPort.
 */
#include "settings/SiteAddress.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace tessaro::settings::site_address_test {
namespace {

// One parse case. expected is nullopt when the setting must be refused, and root is then not
// checked.
struct ParseCase {
    const char* label;
    const char* setting;
    const char* defaultScheme;
    std::optional<SiteAddress> expected;
    const char* root;
};

class SiteAddressParse : public ::testing::TestWithParam<ParseCase> {};

TEST_P(SiteAddressParse, ReadsHostSetting)
{
    const ParseCase& c = GetParam();
    auto address = SiteAddress::parse(c.setting, c.defaultScheme);
    // ASSERT ends a case whose parse result differs, so root() is compared only for an accepted
    // address that matches.
    ASSERT_EQ(address, c.expected);
    if (address) {
        EXPECT_EQ(address->root(), c.root);
    }
}

// The name generator uses each case's label, so a failure report carries, for example,
// PortNotNumber.
INSTANTIATE_TEST_SUITE_P(
    Cases, SiteAddressParse,
    ::testing::Values(
        ParseCase{"BareHostTakesDefaultScheme", "search.example.com", "https",
                  SiteAddress{"https", "search.example.com", 0}, "https://search.example.com"},
        ParseCase{"BareHostWithPort", "127.0.0.1:8080", "http", SiteAddress{"http", "127.0.0.1", 8080},
                  "http://127.0.0.1:8080"},
        ParseCase{"SchemeOverridesDefault", "http://127.0.0.1:41234", "https", SiteAddress{"http", "127.0.0.1", 41234},
                  "http://127.0.0.1:41234"},
        ParseCase{"TrailingSlashAndBlanks", "  HTTPS://Example.COM/ ", "http", SiteAddress{"https", "example.com", 0},
                  "https://example.com"},
        ParseCase{"Ipv6Literal", "https://[::1]:8443", "http", SiteAddress{"https", "[::1]", 8443},
                  "https://[::1]:8443"},
        ParseCase{"Empty", "", "https", std::nullopt, ""},
        ParseCase{"OtherScheme", "ftp://example.com", "https", std::nullopt, ""},
        ParseCase{"Path", "https://example.com/search", "https", std::nullopt, ""},
        ParseCase{"PortOutOfRange", "example.com:70000", "https", std::nullopt, ""},
        ParseCase{"PortNotNumber", "example.com:abc", "https", std::nullopt, ""},
        ParseCase{"EmptyHost", "https://:8080", "https", std::nullopt, ""},
        ParseCase{"Credentials", "https://user:pw@example.com", "https", std::nullopt, ""}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(SiteAddress, PortsAndVariants)
{
    const SiteAddress https{"https", "example.com", 0};
    // With port 0 the effective port is the scheme's standard one: 443 for https and 80 for http.
    EXPECT_EQ(https.effectivePort(), 443);
    EXPECT_EQ((SiteAddress{"http", "example.com", 0}).effectivePort(), 80);
    // withPort(668) yields an address whose root and effective port both use 668.
    EXPECT_EQ(https.withPort(668).root(), "https://example.com:668");
    EXPECT_EQ(https.withPort(668).effectivePort(), 668);
}

} // namespace
} // namespace tessaro::settings::site_address_test
