// The service's settings as one table of keys: every unusable value and
// unknown key is named, and the trusted proxies decide whose forwarding
// headers are believed.
#include "server/ProxyTrust.h"
#include "server/ServiceSettings.h"
#include "server/SettingsReload.h"

#include <gtest/gtest.h>

namespace tessaro::server {
namespace {

using namespace std::chrono_literals;

std::vector<std::string> problemKeys(const ServiceSettings& loaded)
{
    std::vector<std::string> keys;
    for (const SettingProblem& problem : loaded.problems)
        keys.push_back(problem.key);
    return keys;
}

// Each bad pair is parsed on its own, so the problem list must hold exactly that one key. The
// setting keeps its default instead of stopping the parse, and the description quotes the value as
// written.
TEST(ServiceSettings, NamesEachUnusableValueAndKeepsItsDefault)
{
    // The values cover non-numbers, negatives, numbers beyond what the setting accepts, a
    // twenty-digit number larger than any 64-bit integer, a /33 prefix on an IPv4 range whose
    // longest prefix is 32, a host name where addresses are expected, and public addresses with a
    // path or with a scheme other than http(s).
    const std::vector<std::pair<std::string, std::string>> bad{
        {"RequestsPerMinute", "ten"},
        {"RequestsPerMinute", "-1"},
        {"SiteSpacing", "-3"},
        {"KeywordInterval", "soon"},
        {"MaxRulesPerMachine", "1234567890123456789"},
        {"MaxBodyBytes", "99999999999999999999"},
        {"MaxPushesPerHour", "1234567890123456789"},
        {"RepeatWindowHours", "a week"},
        {"RepeatDrop", "120%"},
        {"ServiceThreads", "1"},
        {"LeaseSeconds", "5 min"},
        {"TrustedProxies", "10.0.0.0/33"},
        {"TrustedProxies", "proxy.example.org"},
        {"ServicePublicAddress", "https://deals.example.org/path"},
        {"ServicePublicAddress", "ftp://deals.example.org"},
        {"ManmanbuyHost", "ftp://x"},
    };
    for (const auto& [key, value] : bad) {
        const ServiceSettings loaded = ServiceSettings::parse("[Settings]\n" + key + "=" + value + "\n");
        // Exactly one problem is expected, and it carries the key as the text spelled it, not some
        // canonical form.
        ASSERT_EQ(problemKeys(loaded), std::vector<std::string>{key}) << key << "=" << value;
        EXPECT_FALSE(loaded.clean());
        // The description must contain the literal "key=value", so an operator can find the line
        // in the file.
        EXPECT_NE(loaded.problems[0].describe().find(key + "=" + value), std::string::npos);
    }
    // A value reaches a terminal and the log without its control bytes, and cut.
    const ServiceSettings escaped =
        ServiceSettings::parse("[Settings]\nRequestsPerMinute=1\x1b[2J\nSiteSpacing=" + std::string(500, '9') + "\n");
    // Two problems: the line carrying an escape sequence, and the 500-digit SiteSpacing.
    ASSERT_EQ(escaped.problems.size(), 2u);
    // The ESC byte is shown as the four characters \x1b while the printable rest is kept, and the
    // message names the accepted range, 0 to 1000000.
    EXPECT_EQ(escaped.problems[0].describe(), "RequestsPerMinute=1\\x1b[2J: not a whole number from 0 to 1000000");
    // A 500-character value is cut, so the whole description stays under 150 bytes.
    EXPECT_LT(escaped.problems[1].describe().size(), 150u);

    // Three unusable values in one text: each falls back to its own default, and the parse goes on
    // past them.
    const ServiceSettings defaults = ServiceSettings::parse(
        "[Settings]\nRequestsPerMinute=ten\nSiteSpacing=-3\nMaxRulesPerMachine=1234567890123456789\n");
    // The defaults as the parser keeps them: 600 requests per minute, 200 rules per machine, and 5
    // seconds between sites.
    EXPECT_EQ(defaults.config.requestsPerMinute, 600);
    EXPECT_EQ(defaults.config.maxRulesPerMachine, 200);
    EXPECT_EQ(defaults.scraping.siteSpacing, 5s);
}

// Keys match regardless of case, sections other than [Settings] are ignored, and an unknown key is
// reported without its value, so a misspelt token never reaches the log.
TEST(ServiceSettings, AcceptsEveryPartsKeysAndNamesUnknownOnesWithoutTheirValue)
{
    const ServiceSettings loaded = ServiceSettings::parse(
        "[Settings]\n"
        "requestsperminute=10\n" // keys compare without case
        "SiteSpacing=0.5\n"
        "FeedKeywords=奶粉|显卡\n"
        "ManmanbuyHost=http://127.0.0.1:9\n"
        "WxPusherAppToken=AT_secret\n"
        "TrustedProxies=127.0.0.1, 10.0.0.0/8 fd00::/8\n"
        "LeaseSeconds=60\n"
        "ConversionTemplateJd=https://u.example/?u={url}\n"
        "WxPusherAppTokn=AT_misspelt\n"
        "[Other]\nAnything=1\n");
    // Only the misspelt key is named. The [Other] section's Anything is not.
    ASSERT_EQ(problemKeys(loaded), std::vector<std::string>{"WxPusherAppTokn"});
    // The value AT_misspelt is left out of the description on purpose.
    EXPECT_EQ(loaded.problems[0].describe(), "WxPusherAppTokn: unknown setting");
    EXPECT_EQ(loaded.config.requestsPerMinute, 10);
    EXPECT_EQ(loaded.config.leaseSeconds, 60);
    // Fractional seconds are accepted: 0.5 becomes 500 ms.
    EXPECT_EQ(loaded.scraping.siteSpacing, 500ms);
    EXPECT_TRUE(loaded.config.trustedProxies.trusts("10.1.2.3"));

    EXPECT_TRUE(ServiceSettings::parse("[Settings]\nRequestsPerMinute=10\n").clean());
    // A missing file makes the settings not clean, with a single complaint that names the path.
    const ServiceSettings missing = ServiceSettings::load("/nonexistent/Settings.ini");
    EXPECT_FALSE(missing.clean());
    ASSERT_EQ(missing.complaints().size(), 1u);
    EXPECT_NE(missing.complaints()[0].find("/nonexistent/Settings.ini"), std::string::npos);
}

TEST(ServiceSettings, AReloadNamesTheChangesThatWaitForARestart)
{
    const ServiceSettings before = ServiceSettings::parse("[Settings]\nRequestsPerMinute=10\nServiceThreads=8\n");
    const ServiceSettings after = ServiceSettings::parse(
        "[Settings]\nRequestsPerMinute=20\nServiceThreads=16\nSiteSpacing=1\nManmanbuyHost=http://127.0.0.1:9\n");
    // The changed keys that take effect only after a restart, in the order shown.
    // RequestsPerMinute changed too but is absent, so it applies on reload. SiteSpacing and
    // ManmanbuyHost were unset before and count as changed.
    EXPECT_EQ(settingsNeedingRestart(before, after),
              (std::vector<std::string>{"ServiceThreads", "SiteSpacing", "ManmanbuyHost"}));
}

TEST(ProxyTrust, BelievesForwardingHeadersOnlyFromTrustedPeers)
{
    // Single addresses and CIDR ranges are mixed, with spaces or commas between them.
    const std::optional<ProxyTrust> trust = ProxyTrust::parse("127.0.0.1 10.0.0.0/8,fd00::/8");
    ASSERT_TRUE(trust);
    struct Case {
        std::string peer;
        std::string forwardedFor;
        std::string client;
    };
    const std::vector<Case> cases{
        {"203.0.113.9", "1.2.3.4", "203.0.113.9"},              // untrusted peer: header ignored
        {"127.0.0.1", "1.2.3.4", "1.2.3.4"},                    // trusted proxy
        {"::ffff:127.0.0.1", "1.2.3.4", "1.2.3.4"},             // the same peer on a dual-stack socket
        {"127.0.0.1", "6.6.6.6, 1.2.3.4", "1.2.3.4"},           // the client's own entry is not believed
        {"127.0.0.1", "6.6.6.6, 1.2.3.4, 10.0.0.2", "1.2.3.4"}, // a chain of trusted proxies
        {"127.0.0.1", "10.0.0.3, 10.0.0.2", "10.0.0.3"},        // every hop trusted: the first
        {"127.0.0.1", "", "127.0.0.1"},                         // nothing forwarded
        {"127.0.0.1", "6.6.6.6, not-an-address", "127.0.0.1"},  // garbage decides nothing
        {"fd00::1", "2001:db8::5", "2001:db8::5"},              // IPv6 range
        {"fd01::1", "[2001:db8:0::5]", "2001:db8::5"},          // one text however written
        {"127.0.0.1", "::ffff:198.51.100.4", "198.51.100.4"},
        {"fe80::1", "1.2.3.4", "fe80::1"},   // outside the IPv6 range
        {"11.0.0.1", "1.2.3.4", "11.0.0.1"}, // outside the IPv4 range
    };
    for (const Case& c : cases)
        EXPECT_EQ(trust->clientOf(c.peer, c.forwardedFor), c.client) << c.peer << " / " << c.forwardedFor;

    // The scheme is lowercased and only its first list entry counts. An unknown scheme, or a peer
    // that is not trusted, yields nullopt.
    EXPECT_EQ(trust->schemeOf("127.0.0.1", "HTTPS"), "https");
    EXPECT_EQ(trust->schemeOf("127.0.0.1", "https, http"), "https");
    EXPECT_EQ(trust->schemeOf("127.0.0.1", "gopher"), std::nullopt);
    EXPECT_EQ(trust->schemeOf("203.0.113.9", "https"), std::nullopt);
    // A default-constructed ProxyTrust trusts no address, not even loopback.
    EXPECT_FALSE(ProxyTrust().trusts("127.0.0.1"));
}

} // namespace
} // namespace tessaro::server
