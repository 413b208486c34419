// The service client against a loopback copy of our service.
#include "client/ServiceClient.h"

#include "settings/EmbeddedServiceAddress.h"
#include "settings/Settings.h"

#include "support/LoopbackServer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace tessaro::client::service_client_test {
namespace {

using test::LoopbackServer;

// A port nothing listens on: connections are refused at once.
constexpr const char* ClosedHost = "http://127.0.0.1:1";

// Builds the client's settings from INI text. The upload port matters only to the BackupHost
// fallback, which puts it on the third address (backup.test:6680/tjxx in the fallback cases).
settings::Settings settingsFor(const std::string& serviceHost, const std::string& backupHost, int uploadPort = 6680)
{
    return settings::Settings::parse("[Settings]\nServiceHost=" + serviceHost + "\nBackupHost=" + backupHost
                                     + "\nBackupUploadPort=" + std::to_string(uploadPort) + "\n");
}

// Request targets, path plus query, in the order the loopback server received them, so tests can
// assert both which calls were made and their order.
std::vector<std::string> targets(const LoopbackServer& server)
{
    std::vector<std::string> list;
    for (const auto& request : server.requests())
        list.push_back(request.target);
    return list;
}

class ServiceClientTest : public testing::Test {
protected:
    // An ASSERT in SetUp stops the test before its body runs, so no test talks to a server that
    // failed to start.
    void SetUp() override { ASSERT_TRUE(service.running()); }

    // Each call builds a new client with no discovered addresses. The backup host is a loopback
    // address, so nothing leaves the machine.
    ServiceClient client() const { return ServiceClient(settingsFor(service.baseUrl(), "http://127.0.0.1:7")); }

    LoopbackServer service;
};

TEST_F(ServiceClientTest, TakesTheAddressesTheServiceNames)
{
    // The text outside the tags ("x", "y") is ignored. The contents of diz, zlj and scjk fill the
    // three address fields in that order.
    service.reply("/corvella/xip.php", 200, "x<diz>A</diz><zlj>B</zlj><scjk>C</scjk>y", "text/plain");
    ServiceClient c = client();
    // Before any discovery the client holds a default, all-empty ServiceAddresses.
    EXPECT_EQ(c.addresses(), ServiceAddresses{});

    c.discoverService(FallbackSet::BackupHost);

    EXPECT_EQ(c.addresses(), (ServiceAddresses{"A", "B", "C"}));
    // Discovery is one GET to xip.php and nothing more.
    ASSERT_EQ(service.requestCount(), 1u);
    EXPECT_EQ(service.lastRequest().method, "GET");
}

// The desktop program starts its own service beside the window: a discovery
// made meanwhile waits for its address instead of asking the placeholder.
TEST_F(ServiceClientTest, WithoutServiceHostDiscoveryWaitsForTheEmbeddedService)
{
    service.reply("/corvella/xip.php", 200, "<diz>A</diz><zlj>B</zlj><scjk>C</scjk>", "text/plain");
    std::string shared;
    service.route("/corvella/scjk.php", [&shared](const httplib::Request& request, httplib::Response& response) {
        shared = request.body;
        response.set_content("<>ok<>", "text/plain");
    });
    // Must come before the client is built: the settings below set no ServiceHost, so the client
    // then waits for the published address instead of using a placeholder.
    settings::expectEmbeddedService();
    ServiceClient c(settings::Settings::parse("[Settings]\nBackupHost=http://127.0.0.1:7\n"));
    // Stays false until discovery has actually received the embedded service's address.
    EXPECT_FALSE(c.usesEmbeddedService());
    // The 100 ms sleep makes discoverService start waiting before the address is published. The
    // jthread joins when it goes out of scope at the end of the test.
    std::jthread starter([root = service.baseUrl()] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        settings::publishEmbeddedService(root);
    });

    c.discoverService(FallbackSet::BackupHost);
    EXPECT_EQ(c.addresses(), (ServiceAddresses{"A", "B", "C"}));
    EXPECT_TRUE(c.usesEmbeddedService());
    EXPECT_TRUE(c.shareLocalRules("r1\r\n"));
    EXPECT_EQ(service.lastRequest().target, "/corvella/scjk.php");
    // The rules are form-encoded into jknr, so "\r\n" arrives as %0D%0A after the fixed id field.
    EXPECT_EQ(shared, "id=local-monitor-list&jknr=r1%0D%0A");
    // A client with ServiceHost set never shares.
    EXPECT_FALSE(client().shareLocalRules("r1\r\n"));
    // Only EXPECTs come before this call, so it always runs and undoes expectEmbeddedService even
    // when a check fails.
    settings::abandonEmbeddedService();
}

TEST_F(ServiceClientTest, KeepsEmptyAddressesBesideADealDataAddress)
{
    // A non-empty diz is enough to keep the reply's addresses. An empty zlj and a missing scjk
    // stay empty strings instead of being replaced by fallbacks.
    service.reply("/corvella/xip.php", 200, "<diz>A</diz><zlj></zlj>", "text/plain");
    ServiceClient c = client();
    c.discoverService(FallbackSet::MainHost);
    EXPECT_EQ(c.addresses(), (ServiceAddresses{"A", "", ""}));
}

struct FallbackCase {
    const char* name;
    // When false, the client is pointed at ClosedHost and the reply is never fetched.
    bool serviceUp;    // else the service host refuses connections
    std::string reply; // the discovery reply when up
    FallbackSet set;
};

void PrintTo(const FallbackCase& c, std::ostream* os)
{
    *os << c.name;
}

class ServiceFallback : public testing::TestWithParam<FallbackCase> {};

// A missing, empty or unclosed diz, or an unreachable service, makes all three addresses come from
// the caller's set, never a mix with the B or C that the reply did carry. MainHost uses the
// service host plus the /corvella pages. BackupHost uses the backup host, with the upload port
// replacing its port on the third address.
TEST_P(ServiceFallback, FillsAllThreeFromTheCallersSet)
{
    const FallbackCase& c = GetParam();
    LoopbackServer service;
    service.reply("/corvella/xip.php", 200, c.reply, "text/plain");
    const std::string host = c.serviceUp ? service.baseUrl() : ClosedHost;
    ServiceClient client(settingsFor(host, "http://backup.test:8080", 6680));

    client.discoverService(c.set);

    const ServiceAddresses expected =
        c.set == FallbackSet::MainHost
            ? ServiceAddresses{host + "/corvella/hqxsj.php", host + "/corvella/zlj.php", host + "/corvella/scjk.php"}
            : ServiceAddresses{"http://backup.test:8080/hqxsj", "http://backup.test:8080/zlj",
                               "http://backup.test:6680/tjxx"};
    EXPECT_EQ(client.addresses(), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Discovery, ServiceFallback,
    testing::Values(
        FallbackCase{"NoDealDataTagForConversion", true, "<zlj>B</zlj><scjk>C</scjk>", FallbackSet::MainHost},
        FallbackCase{"EmptyDealDataForMonitoring", true, "<diz></diz><zlj>B</zlj>", FallbackSet::BackupHost},
        FallbackCase{"UnclosedTag", true, "<diz>A<zlj>B</zlj>", FallbackSet::MainHost},
        FallbackCase{"ServiceDownForConversion", false, "", FallbackSet::MainHost},
        FallbackCase{"ServiceDownForUpload", false, "", FallbackSet::BackupHost}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ServiceClientTest, FirstConversionDiscoversOnceThenOnlyConverts)
{
    service.reply("/corvella/xip.php", 200,
                  "<diz>" + service.url("/deals") + "</diz><zlj>" + service.url("/convert") + "</zlj><scjk>"
                      + service.url("/upload") + "</scjk>",
                  "text/plain");
    service.reply("/convert", 200, "<url>U</url>", "text/plain");
    ServiceClient c = client();

    // The first conversion runs discovery once, then sends a GET to the discovered zlj address
    // with the query after "?". The second reuses the stored address with no new discovery.
    EXPECT_EQ(c.convertLink("url=a&url2=b&pt=1"), "<url>U</url>");
    EXPECT_EQ(c.convertLink("url=c&url2=d&pt=3"), "<url>U</url>");

    EXPECT_EQ(targets(service), (std::vector<std::string>{"/corvella/xip.php", "/convert?url=a&url2=b&pt=1",
                                                          "/convert?url=c&url2=d&pt=3"}));
}

TEST_F(ServiceClientTest, AnEmptyConversionAddressMeansDiscoveryBeforeEveryConversion)
{
    // The empty zlj is kept because diz is set, so each conversion finds no conversion address and
    // asks for discovery again.
    service.reply("/corvella/xip.php", 200, "<diz>" + service.url("/deals") + "</diz><zlj></zlj>", "text/plain");
    ServiceClient c = client();

    // With no conversion address, convertLink returns empty text and sends no conversion request.
    EXPECT_EQ(c.convertLink("q=1"), "");
    EXPECT_EQ(c.convertLink("q=2"), "");

    EXPECT_EQ(targets(service), (std::vector<std::string>{"/corvella/xip.php", "/corvella/xip.php"}));
}

TEST_F(ServiceClientTest, ConversionWithoutDiscoveredAddressesGoesToTheMainHostFallback)
{
    service.reply("/corvella/xip.php", 200, "no tags", "text/plain");
    service.reply("/corvella/zlj.php", 200, "<url>U</url>", "text/plain");
    ServiceClient c = client();

    // "no tags" triggers the MainHost fallback, so the conversion goes to the service host's
    // /corvella/zlj.php.
    EXPECT_EQ(c.convertLink("url=x"), "<url>U</url>");
    EXPECT_EQ(targets(service), (std::vector<std::string>{"/corvella/xip.php", "/corvella/zlj.php?url=x"}));
}

TEST_F(ServiceClientTest, ConversionReplyInUtf8ComesBackAsText)
{
    // Discovery by another caller: the conversion sends no discovery of its own.
    service.reply("/corvella/xip.php", 200, "<diz>D</diz><zlj>" + service.url("/convert") + "</zlj>", "text/plain");
    service.reply("/convert", 200, "<url>https://s.example/券</url><tkl>￥口令ABC￥</tkl>",
                  "text/plain; charset=utf-8");
    ServiceClient c = client();
    c.discoverService(FallbackSet::BackupHost);
    // Clearing here makes the count below cover only the conversion: addresses already found by
    // another caller mean convertLink sends no discovery of its own.
    service.clearRequests();

    // A reply declared as UTF-8 comes back as the same UTF-8 bytes.
    EXPECT_EQ(c.convertLink("url=x"), "<url>https://s.example/券</url><tkl>￥口令ABC￥</tkl>");
    EXPECT_EQ(service.requestCount(), 1u);
}

TEST(ServiceClient, UnreachableConversionGivesEmptyText)
{
    LoopbackServer service;
    // Discovery succeeds but names a conversion address that refuses connections.
    service.reply("/corvella/xip.php", 200, std::string("<diz>D</diz><zlj>") + ClosedHost + "/convert</zlj>",
                  "text/plain");
    ServiceClient client(settingsFor(service.baseUrl(), ClosedHost));
    EXPECT_EQ(client.convertLink("url=x"), "");
    // The failed conversion keeps the discovered address; it is not swapped for a fallback.
    EXPECT_EQ(client.linkConversionAddress(), std::string(ClosedHost) + "/convert");
}

// Discoveries on several threads replace the addresses while others read
// them: every snapshot is one discovery's whole set.
TEST(ServiceClient, ReadersSeeWholeSetsWhileDiscoveriesReplaceThem)
{
    // With the service host closed, every discovery fails at once and fills the whole set from the
    // requested fallback set. The two writers therefore keep swapping between two known, differing
    // sets.
    ServiceClient client(settingsFor(ClosedHost, "http://backup.test", 6680));
    const ServiceAddresses main = client.fallbackAddresses(FallbackSet::MainHost);
    const ServiceAddresses backup = client.fallbackAddresses(FallbackSet::BackupHost);
    ASSERT_NE(main, backup);

    std::atomic<bool> done{false};
    std::atomic<int> mixtures{0};
    std::vector<std::thread> readers;
    for (int r = 0; r < 3; ++r) {
        readers.emplace_back([&] {
            while (!done) {
                const ServiceAddresses seen = client.addresses();
                // An all-empty set is allowed because readers can run before the first discovery
                // finishes. Anything else that matches neither set would be a torn read.
                if (seen != main && seen != backup && seen != ServiceAddresses{})
                    ++mixtures;
                // The single-field getter is checked on its own, since it could be read separately
                // from the whole set.
                if (const std::string one = client.linkConversionAddress();
                    one != main.linkConversionAddress && one != backup.linkConversionAddress && !one.empty())
                    ++mixtures;
            }
        });
    }
    std::vector<std::thread> writers;
    for (int w = 0; w < 2; ++w) {
        writers.emplace_back([&, w] {
            for (int i = 0; i < 40; ++i)
                client.discoverService(w == 0 ? FallbackSet::MainHost : FallbackSet::BackupHost);
        });
    }
    for (auto& t : writers)
        t.join();
    // Set only after both writers join, so the readers overlap all 80 discoveries (2 writers ×
    // 40).
    done = true;
    for (auto& t : readers)
        t.join();
    EXPECT_EQ(mixtures, 0);
    // The final set is whichever writer's last discovery finished later.
    EXPECT_TRUE(client.addresses() == main || client.addresses() == backup);
}

} // namespace
} // namespace tessaro::client::service_client_test
