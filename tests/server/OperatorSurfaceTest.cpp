// What an operator relies on when the service faces a network: liveness
// and readiness that tell nothing about hosts and never call a store that
// refuses writes ready, forwarding headers believed from trusted proxies
// alone, discovery that never repeats a client's Host, a log no client can
// forge lines in, and a releases folder no link leads out of.
#include "server/store/PostgresStore.h"

#include "RunningService.h"
#include "StoreBackends.h"

#include "support/PostgresServer.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <fstream>
#include <regex>

namespace tessaro::server::operator_surface_test {
namespace {

using test::RunningService;

// A service on a store the test opened (either backend), on a loopback port.
class ServiceOnStore {
public:
    explicit ServiceOnStore(std::unique_ptr<ServiceStore> store) : store_(std::move(store))
    {
        ServiceServer::Options options;
        options.config.keepAliveSeconds = 0;
        options.dataDirectory = tessaro::test::makeTempDir("tessaro-operator");
        server_ = std::make_unique<ServiceServer>(*store_, log_, clock_, std::move(options));
        port_ = server_->bind("127.0.0.1", 0);
        if (port_ > 0)
            serving_ = std::thread([this] { server_->serve(); });
    }
    ~ServiceOnStore()
    {
        server_->stop();
        if (serving_.joinable())
            serving_.join();
    }
    int port() const { return port_; }
    ServiceStore& store() { return *store_; }
    std::string log() const { return logText_.str(); }

private:
    std::unique_ptr<ServiceStore> store_;
    SystemClock clock_;
    std::ostringstream logText_;
    ServiceLog log_{logText_};
    std::unique_ptr<ServiceServer> server_;
    int port_ = 0;
    std::thread serving_;
};

httplib::Result get(int port, const std::string& path, const httplib::Headers& headers = {})
{
    httplib::Client client("127.0.0.1", port);
    return client.Get(path, headers);
}

std::string storeUpGauge(int port)
{
    const httplib::Result metrics = get(port, "/metrics");
    std::smatch found;
    static const std::regex gauge("\ntessaro_store_up ([01])\n");
    if (!metrics || !std::regex_search(metrics->body, found, gauge))
        return "?";
    return found[1];
}

struct Refusal {
    std::string location;
    // Makes the database refuse writes while it still answers reads.
    std::string statements;
};

// A store that answers reads but refuses writes: /readyz fails with a plain
// reason and tessaro_store_up says 0, while /healthz (liveness) stays 200;
// no reply names a host or a port.
TEST(Readiness, AStoreThatRefusesWritesIsNotReady)
{
    const std::vector<Refusal> refusals{
        {test::SqliteBackend::freshLocation(),
         // As a full disk does: every write to the one-row table fails.
         "CREATE TRIGGER refuse BEFORE UPDATE ON schema_version BEGIN SELECT RAISE(ABORT, 'disk is full'); END;"},
        {test::PostgresBackend::freshLocation(),
         // A read-only database, taken up by the store's next connections.
         "DO $$ BEGIN EXECUTE format('ALTER DATABASE %I SET default_transaction_read_only = on', "
         "current_database()); END $$;"
         "SELECT pg_terminate_backend(pid) FROM pg_stat_activity"
         " WHERE datname = current_database() AND pid <> pg_backend_pid();"},
    };
    for (const Refusal& refusal : refusals) {
        SCOPED_TRACE(refusal.location);
        ServiceOnStore service(test::openStore(refusal.location));
        ASSERT_GT(service.port(), 0);
        // Nothing to scrape: the feed is as full as it will be.
        const httplib::Result ready = get(service.port(), "/readyz");
        ASSERT_TRUE(ready);
        EXPECT_EQ(ready->status, 200) << ready->body;
        EXPECT_EQ(storeUpGauge(service.port()), "1");

        ASSERT_EQ(test::runStatements(refusal.location, refusal.statements), "");
        // Each connection the server ended fails once and is opened again.
        bool reads = false;
        for (int attempt = 0; attempt < 8 && !reads; ++attempt)
            reads = service.store().ping().ok();
        ASSERT_TRUE(reads) << "reads still work";
        for (int attempt = 0; attempt < 2; ++attempt) {
            const httplib::Result refused = get(service.port(), "/readyz");
            ASSERT_TRUE(refused);
            EXPECT_EQ(refused->status, 503);
            EXPECT_EQ(refused->body, "not ready: the store refuses writes\n");
        }
        EXPECT_EQ(storeUpGauge(service.port()), "0");
        const httplib::Result alive = get(service.port(), "/healthz");
        ASSERT_TRUE(alive);
        EXPECT_EQ(alive->status, 200);
        EXPECT_EQ(alive->body, "ok\n");
        EXPECT_NE(service.log().find("not ready: the store refuses writes"), std::string::npos) << service.log();
    }
}

TEST(Readiness, WaitsForTheFirstScrapeWhenThereAreWordsToScrape)
{
    RunningService service;
    ASSERT_TRUE(service.running());
    ASSERT_TRUE(service.store().addKeywords({"奶粉"}, 1000));
    const httplib::Result waiting = get(service.port(), "/readyz");
    ASSERT_TRUE(waiting);
    EXPECT_EQ(waiting->status, 503);
    EXPECT_EQ(waiting->body, "not ready: the first scrape has not finished\n");

    ASSERT_TRUE(service.store().saveSiteHealth(SiteHealth{"慢慢买", 2000, 0, "", 0, 0}));
    const httplib::Result ready = get(service.port(), "/readyz");
    ASSERT_TRUE(ready);
    EXPECT_EQ(ready->status, 200);
}

TEST(Proxies, ForwardedClientsAreBelievedFromTrustedProxiesAlone)
{
    for (const bool trusted : {false, true}) {
        SCOPED_TRACE(trusted ? "trusted" : "untrusted");
        ServiceConfig config;
        config.requestsPerMinute = 2;
        if (trusted)
            config.trustedProxies = *ProxyTrust::parse("127.0.0.1");
        RunningService service(config);
        ASSERT_TRUE(service.running());
        const auto status = [&](const std::string& forwardedFor) {
            const httplib::Result reply = get(service.port(), "/hqxsj", {{"X-Forwarded-For", forwardedFor}});
            return reply ? reply->status : -1;
        };
        EXPECT_EQ(status("198.51.100.1"), 200);
        EXPECT_EQ(status("198.51.100.1"), 200);
        EXPECT_EQ(status("198.51.100.1"), 429);
        // Another client behind the proxy has a share of its own; without a
        // trusted proxy every header is the peer's own text, and the peer is spent.
        EXPECT_EQ(status("198.51.100.2"), trusted ? 200 : 429);
        // A client cannot name itself anew through the proxy: its entry is
        // left of the one the proxy appended.
        EXPECT_EQ(status("203.0.113.7, 198.51.100.1"), 429);
    }
}

std::string discoveredRoot(int port, const httplib::Headers& headers)
{
    const httplib::Result reply = get(port, "/corvella/xip.php", headers);
    if (!reply)
        return "?";
    std::smatch found;
    static const std::regex feed("<diz>(.*)/corvella/hqxsj\\.php</diz>");
    return std::regex_search(reply->body, found, feed) ? found[1].str() : reply->body;
}

TEST(Proxies, DiscoveryNamesTheListenerOrThePublicAddressNeverTheClientsHost)
{
    const httplib::Headers forged{{"Host", "evil.example:80"}, {"X-Forwarded-Proto", "https"}};
    {
        RunningService service;
        ASSERT_TRUE(service.running());
        EXPECT_EQ(discoveredRoot(service.port(), forged), service.root());
    }
    {
        ServiceConfig config;
        config.trustedProxies = *ProxyTrust::parse("127.0.0.0/8");
        RunningService service(config);
        ASSERT_TRUE(service.running());
        EXPECT_EQ(discoveredRoot(service.port(), forged), "https://127.0.0.1:" + std::to_string(service.port()));
        EXPECT_EQ(discoveredRoot(service.port(), {}), service.root());
    }
    {
        RunningService service({.publicAddress = "https://deals.example.org"});
        ASSERT_TRUE(service.running());
        EXPECT_EQ(discoveredRoot(service.port(), forged), "https://deals.example.org");
    }
}

TEST(ServiceLogText, ControlBytesFromClientsCannotForgeALine)
{
    RunningService service;
    ASSERT_TRUE(service.running());
    httplib::Client client("127.0.0.1", service.port());
    const std::string forged = "\n2026-01-01T00:00:00Z info machine admin uploaded\x1b[2J";
    const auto reply =
        client.Post("/tjxx", "id=m1&jknr=" + std::string(5000, 'w') + forged, "application/x-www-form-urlencoded");
    ASSERT_TRUE(reply);
    const std::string log = service.log();
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
    EXPECT_EQ(log.find('\x1b'), std::string::npos);

    std::ostringstream journal;
    ServiceLog priorities(journal, true);
    priorities.error("e\r\n");
    priorities.warning("w");
    priorities.info("i");
    const std::string lines = journal.str();
    EXPECT_TRUE(std::regex_search(lines,
                                  std::regex("^<3>\\S+ error e\\\\x0d\\\\x0a\n<4>\\S+ warning w\n<6>\\S+ info i\n$")))
        << lines;
}

// The server's notices reach the service's log, not standard error: an
// open of a store that exists already meets a table that exists.
TEST(PostgresNotices, GoThroughTheGivenSink)
{
    const std::string url = test::PostgresBackend::freshLocation();
    ASSERT_TRUE(test::openStore(url));
    std::vector<std::string> notices;
    std::mutex lock;
    {
        auto reopened = PostgresStore::open(url, 1, [&](std::string_view notice) {
            std::lock_guard guard(lock);
            notices.emplace_back(notice);
        });
        ASSERT_TRUE(reopened) << reopened.error();
    }
    ASSERT_FALSE(notices.empty());
    EXPECT_NE(notices[0].find("already exists"), std::string::npos) << notices[0];
    EXPECT_EQ(notices[0].find('\n'), std::string::npos);
}

TEST(Releases, ALinkIsFollowedOnlyWhileItStaysInTheFolder)
{
    RunningService service;
    ASSERT_TRUE(service.running());
    const std::filesystem::path releases = service.dataDirectory() / "releases";
    std::ofstream(releases / "tessaro-1.2.deb", std::ios::binary) << "program";
    std::filesystem::create_directory(releases / "old");
    std::filesystem::create_symlink("../tessaro-1.2.deb", releases / "old" / "latest.deb");
    std::filesystem::create_symlink(service.dataDirectory() / "service.db", releases / "store.deb");
    std::filesystem::create_symlink("..", releases / "up");

    const httplib::Result inside = get(service.port(), "/releases/old/latest.deb");
    ASSERT_TRUE(inside);
    EXPECT_EQ(inside->status, 200);
    EXPECT_EQ(inside->body, "program");
    for (const char* path : {"/releases/store.deb", "/releases/up/service.db", "/releases/../service.db",
                             "/releases/%2e%2e/service.db", "/releases/missing.deb", "/releases/old"}) {
        const httplib::Result outside = get(service.port(), path);
        ASSERT_TRUE(outside) << path;
        EXPECT_NE(outside->status, 200) << path;
        EXPECT_EQ(outside->body.find("SQLite"), std::string::npos) << path;
    }
}

} // namespace
} // namespace tessaro::server::operator_surface_test
