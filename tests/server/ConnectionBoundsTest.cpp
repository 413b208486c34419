// Slow, big and many clients: each bound of a connection holds against a
// real client on loopback, and health is answered while clients misbehave.
#include "RawConnection.h"
#include "RunningService.h"

#include "server/ProxyTrust.h"
#include "server/http/ReleaseManifest.h"

#include "support/BuiltPrograms.h"
#include "support/ChildProcess.h"
#include "support/Gate.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <fstream>
#include <memory>
#include <ostream>
#include <regex>
#include <thread>
#include <vector>

namespace tessaro::server::connection_bounds_test {
namespace {

using test::RawConnection;
using test::RunningService;
using namespace std::chrono_literals;

// The n-th test client address: 127.0.0.2, 127.0.0.3, … 127.0.0.251,
// 127.0.1.2, …
std::string clientAddress(int n)
{
    return "127.0." + std::to_string(n / 250) + "." + std::to_string(2 + n % 250);
}

// /healthz from 127.0.0.1. Its time limit is generous for a loaded test
// machine; what is tested is that it is answered while the clients that
// would hold it off are still at it, not how fast.
int healthStatus(int port)
{
    httplib::Client client("127.0.0.1", port);
    client.set_connection_timeout(5s);
    client.set_read_timeout(5s);
    client.set_write_timeout(5s);
    const auto reply = client.Get("/healthz");
    // -1 means no reply at all, whether the connection failed or a timeout passed, so it never
    // equals a real status.
    return reply ? reply->status : -1;
}

long residentKilobytes()
{
    // The VmRSS line of this process's status file gives the resident set in kB; stol skips the
    // blanks after the field name and stops at the unit. Returns -1 when the line is absent.
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.starts_with("VmRSS:"))
            return std::stol(line.substr(6));
    return -1;
}

TEST(ConnectionBounds, HealthAnswersWhile500ConnectionsTrickleTheirHeaders)
{
    ServiceConfig config;
    // The header deadline is set far beyond the test's length so the trickling clients are never
    // cut off; what is tested is that they do not hold off /healthz.
    config.headerSeconds = 60;
    RunningService service(config);
    ASSERT_TRUE(service.running());

    std::vector<std::unique_ptr<RawConnection>> slow;
    // Each connection sends a request line and Host but never the blank line, so its request stays
    // unfinished; separate addresses keep the per-address cap out of play.
    for (int i = 0; i < 500; ++i) {
        slow.push_back(std::make_unique<RawConnection>(clientAddress(i), service.port()));
        ASSERT_TRUE(slow.back()->connected()) << clientAddress(i);
        slow.back()->send("GET /healthz HTTP/1.1\r\nHost: t\r\n");
    }
    std::atomic<bool> trickling = true;
    // A header every 300 ms keeps each request arriving, so a worker given to one of them could
    // wait on it indefinitely.
    std::thread trickle([&] {
        while (trickling) {
            for (auto& connection : slow)
                connection->send("X-Slow: 1\r\n");
            std::this_thread::sleep_for(300ms);
        }
    });
    // Five probes over about 1.5 s must each get 200 while the trickle goes on.
    for (int probe = 0; probe < 5; ++probe) {
        EXPECT_EQ(healthStatus(service.port()), 200) << "probe " << probe;
        std::this_thread::sleep_for(300ms);
    }
    trickling = false;
    trickle.join();
    // The slow clients were kept waiting, not cut off or answered.
    int open = 0;
    // A connection counts as still open when no reply bytes arrive within 1 ms and it is not
    // closed.
    for (auto& connection : slow)
        open += connection->read(1ms).empty() && !connection->closed() ? 1 : 0;
    EXPECT_EQ(open, 500);
}

// One misbehaving client: start is sent once, then drip every interval until the service closes;
// status and reason are the expected reply code and refusal label.
struct SlowClient {
    const char* name;
    std::string start;
    std::string drip;
    std::chrono::milliseconds interval;
    int status;
    const char* reason;
};

void PrintTo(const SlowClient& c, std::ostream* os)
{
    *os << c.name;
}

class SlowRequest : public testing::TestWithParam<SlowClient> {};

TEST_P(SlowRequest, IsCutOffAtItsBound)
{
    // Header and body deadlines of 1 s and a 64 KiB body limit make each case end within seconds.
    ServiceConfig config;
    config.headerSeconds = 1;
    config.bodySeconds = 1;
    config.maxBodyBytes = 65536;
    RunningService service(config);
    ASSERT_TRUE(service.running());
    // TrickledBody declares 60000 bytes, under the limit, but at one byte per 100 ms would need
    // 100 minutes, so the body deadline ends it with 408. FastEndlessChunkedBody sends 0x1000 =
    // 4096-byte chunks about every millisecond, passing 65536 bytes after 16 chunks, well before
    // the deadline, so it gets 413.
    const SlowClient& c = GetParam();

    RawConnection client("127.0.0.2", service.port());
    ASSERT_TRUE(client.send(c.start));
    const auto began = std::chrono::steady_clock::now();
    std::string reply;
    // The 10 s guard stops the loop if the service never closes; the bound actually checked is
    // under 6 s.
    while (!client.closed() && std::chrono::steady_clock::now() - began < 10s) {
        client.send(c.drip);
        reply += client.read(c.interval);
    }
    const auto took = std::chrono::steady_clock::now() - began;
    EXPECT_TRUE(client.closed()) << "still open after 10 s";
    EXPECT_LT(took, 6s);
    EXPECT_TRUE(reply.starts_with("HTTP/1.1 " + std::to_string(c.status))) << reply;
    // Exactly one refusal under the expected reason, and nothing from the body reached the store.
    EXPECT_EQ(service.server().metrics().refusedConnections(c.reason), 1u);
    EXPECT_EQ(service.store().counts()->machines, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Deadlines, SlowRequest,
    testing::Values(
        SlowClient{"TrickledHeaders", "GET /healthz HTTP/1.1\r\nHost: t\r\n", "X-Drip: 1\r\n", 100ms, 408,
                   "header-timeout"},
        SlowClient{"TrickledBody", "POST /tjxx HTTP/1.1\r\nHost: t\r\nContent-Length: 60000\r\n\r\nid=m1", "a", 100ms,
                   408, "body-timeout"},
        SlowClient{"EndlessChunkedBody", "POST /tjxx HTTP/1.1\r\nHost: t\r\nTransfer-Encoding: chunked\r\n\r\n",
                   "1\r\na\r\n", 100ms, 408, "body-timeout"},
        SlowClient{"FastEndlessChunkedBody", "POST /tjxx HTTP/1.1\r\nHost: t\r\nTransfer-Encoding: chunked\r\n\r\n",
                   "1000\r\n" + std::string(4096, 'a') + "\r\n", 1ms, 413, "body-too-large"}),
    [](const testing::TestParamInfo<SlowClient>& info) { return std::string(info.param.name); });

TEST(ConnectionBounds, TwentyThousandLargeHeadersGet431AndLeaveNoMemoryBehind)
{
    RunningService service;
    ASSERT_TRUE(service.running());
    ASSERT_EQ(healthStatus(service.port()), 200);
    const long before = residentKilobytes();

    RawConnection client("127.0.0.2", service.port());
    const std::string start = "GET /healthz HTTP/1.1\r\nHost: t\r\n";
    // Each header line is about 8 KB; 20000 of them come to some 160 MB, so a refusal that waited
    // for all of them would show in both sentAll and memory.
    std::string line = "X-Big-00000: " + std::string(8000, 'a') + "\r\n";
    int piece = -1;
    // Yields the pieces in order without building the whole request: the start, the numbered
    // lines, the blank line, then an empty view to stop. The number replaces the five zeros at
    // offset 6; e.g. piece 7 gives to_string(100007).substr(1) = "00007", so each header name
    // differs.
    const auto next = [&]() -> std::string_view {
        ++piece;
        if (piece == 0)
            return start;
        if (piece <= 20000) {
            const std::string number = std::to_string(100000 + piece).substr(1);
            line.replace(6, 5, number);
            return line;
        }
        return piece == 20001 ? std::string_view("\r\n") : std::string_view();
    };
    bool sentAll = false;
    // Sending goes on only until a full reply has arrived; sentAll tells whether every piece went
    // out before that.
    const std::string reply = client.sendWhileReading(next, "\r\n\r\n", 60s, sentAll);
    EXPECT_TRUE(reply.starts_with("HTTP/1.1 431 ")) << reply.substr(0, 200);
    EXPECT_FALSE(sentAll) << "refused before the headers were all read";
    EXPECT_EQ(service.server().metrics().refusedConnections("headers-too-large"), 1u);
    EXPECT_EQ(healthStatus(service.port()), 200);

    const long after = residentKilobytes();
    // Resident memory may grow by under 8 MiB, a small fraction of the roughly 160 MB offered, so
    // the headers read must not have been kept.
    EXPECT_LT(after - before, 8 * 1024) << "kB before " << before << ", after " << after;
}

TEST(ConnectionBounds, PerAddressCapRefusesPastItWhileAnotherAddressIsServed)
{
    ServiceConfig config;
    config.maxConnectionsPerAddress = 3;
    config.headerSeconds = 30;
    RunningService service(config);
    ASSERT_TRUE(service.running());

    std::vector<std::unique_ptr<RawConnection>> held;
    for (int i = 0; i < 3; ++i)
        held.push_back(std::make_unique<RawConnection>("127.0.0.2", service.port()));
    std::this_thread::sleep_for(200ms);

    // A fourth connection is refused on each try, and the per-address counter rises by one each
    // time, to 1 and then 2.
    for (int refusedOnes = 1; refusedOnes <= 2; ++refusedOnes) {
        RawConnection fourth("127.0.0.2", service.port());
        fourth.send("GET /healthz HTTP/1.1\r\nHost: t\r\n\r\n");
        const std::string refused = fourth.read(2s);
        EXPECT_FALSE(refused.starts_with("HTTP/1.1 200")) << refused;
        EXPECT_TRUE(fourth.closed());
        EXPECT_EQ(service.server().metrics().refusedConnections("per-address-cap"), refusedOnes);
    }

    RawConnection other("127.0.0.3", service.port());
    other.send("GET /healthz HTTP/1.1\r\nHost: t\r\n\r\n");
    EXPECT_TRUE(other.readUntil("\r\n", 2s).starts_with("HTTP/1.1 200")) << "another address is served";

    // The cap counts open connections: one closed makes room.
    held.pop_back();
    // The pause lets the service see the close before the next connection from the same address.
    std::this_thread::sleep_for(200ms);
    RawConnection again("127.0.0.2", service.port());
    again.send("GET /healthz HTTP/1.1\r\nHost: t\r\n\r\n");
    EXPECT_TRUE(again.readUntil("\r\n", 2s).starts_with("HTTP/1.1 200"));
    // Logged once for the minute, however often it happens.
    const std::string log = service.log();
    const std::size_t logged = log.find("connection from 127.0.0.2 refused");
    EXPECT_NE(logged, std::string::npos) << log;
    // A second search starting after the first hit must find nothing: two refusals, one log line.
    EXPECT_EQ(log.find("connection from 127.0.0.2 refused", logged + 1), std::string::npos) << log;

    httplib::Client operatorClient("127.0.0.1", service.port());
    const auto metrics = operatorClient.Get("/metrics");
    ASSERT_TRUE(metrics);
    // The metrics page shows each refusal reason as a counter line, reasons with no refusals
    // included, as the zero body-timeout line shows.
    EXPECT_NE(metrics->body.find("\ntessaro_connections_refused_total{reason=\"per-address-cap\"} 2\n"),
              std::string::npos)
        << metrics->body;
    EXPECT_NE(metrics->body.find("\ntessaro_connections_refused_total{reason=\"body-timeout\"} 0\n"),
              std::string::npos);
}

// A trusted reverse proxy carries every client's connections from its one
// address: the cap does not hold it, and still holds everyone else.
TEST(ConnectionBounds, ATrustedProxyIsNotHeldByThePerAddressCap)
{
    ServiceConfig config;
    config.maxConnectionsPerAddress = 2;
    config.headerSeconds = 30;
    config.trustedProxies = *ProxyTrust::parse("127.0.0.4");
    RunningService service(config);
    ASSERT_TRUE(service.running());

    std::vector<std::unique_ptr<RawConnection>> held;
    for (int i = 0; i < 4; ++i)
        held.push_back(std::make_unique<RawConnection>("127.0.0.4", service.port()));
    std::this_thread::sleep_for(200ms);
    RawConnection proxied("127.0.0.4", service.port());
    proxied.send("GET /healthz HTTP/1.1\r\nHost: t\r\nX-Forwarded-For: 192.0.2.7\r\n\r\n");
    EXPECT_TRUE(proxied.readUntil("\r\n", 2s).starts_with("HTTP/1.1 200"));
    EXPECT_EQ(service.server().metrics().refusedConnections("per-address-cap"), 0u);

    std::vector<std::unique_ptr<RawConnection>> others;
    for (int i = 0; i < 2; ++i)
        others.push_back(std::make_unique<RawConnection>("127.0.0.5", service.port()));
    std::this_thread::sleep_for(200ms);
    RawConnection third("127.0.0.5", service.port());
    third.send("GET /healthz HTTP/1.1\r\nHost: t\r\n\r\n");
    EXPECT_FALSE(third.read(2s).starts_with("HTTP/1.1 200"));
    EXPECT_EQ(service.server().metrics().refusedConnections("per-address-cap"), 1u);
}

TEST(ConnectionBounds, AClientThatDoesNotTakeItsReplyIsCutOffAtTheWriteDeadline)
{
    ServiceConfig config;
    // With a 1 s write deadline, a 48 MiB reply that the client never reads stalls once the socket
    // buffers fill, and the service must give up on it.
    config.writeSeconds = 1;
    RunningService service(config);
    ASSERT_TRUE(service.running());
    // More than the socket buffers on both ends hold; the client reads none.
    std::ofstream(service.dataDirectory() / ReleaseFolder / "large.bin", std::ios::binary)
        << std::string(48 << 20, 'x');

    RawConnection client("127.0.0.2", service.port());
    ASSERT_TRUE(client.send("GET /releases/large.bin HTTP/1.1\r\nHost: t\r\n\r\n"));
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    // Polls for up to 10 s until the write-timeout counter moves.
    while (service.server().metrics().refusedConnections("write-timeout") == 0
           && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(50ms);
    EXPECT_EQ(service.server().metrics().refusedConnections("write-timeout"), 1u);
    // What was sent before the cut ends short of the reply.
    std::string got;
    // Drains what was already buffered until the close; the 64 MiB guard stops the loop if the
    // service kept sending.
    while (!client.closed() && got.size() < (64u << 20))
        got += client.read(2s);
    EXPECT_TRUE(client.closed());
    // Fewer than 48 MiB arrive, so the reply was cut off rather than completed.
    EXPECT_LT(got.size(), std::size_t{48 << 20});
}

TEST(ConnectionBounds, HealthAndMetricsAnswerWhileEveryWorkerWaitsInAHandler)
{
    tessaro::test::Gate gate;
    std::atomic<int> waiting = 0;
    ServiceHooks hooks;
    // Runs in the handler for the deal feed: it counts the worker as waiting and blocks it until
    // the gate opens.
    hooks.beforeFeed = [&](const std::string&) {
        ++waiting;
        gate.hold();
    };
    ServiceConfig config;
    // Two worker threads and four feed requests: two block in the hook and two queue behind them.
    config.threads = 2;
    RunningService service(config, hooks);
    ASSERT_TRUE(service.running());

    std::vector<std::jthread> feeds;
    std::atomic<int> fed = 0;
    for (int i = 0; i < 4; ++i)
        feeds.emplace_back([&] {
            httplib::Client client("127.0.0.1", service.port());
            // The long read timeout lets the queued requests wait out the blocked ones rather than
            // fail.
            client.set_read_timeout(30s);
            if (const auto reply = client.Get("/corvella/hqxsj.php"); reply && reply->status == 200)
                ++fed;
        });
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (waiting < 2 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(10ms);
    ASSERT_EQ(waiting, 2) << "both workers wait";

    // Health and metrics are answered while both workers are held, so their answers do not depend
    // on a free worker.
    EXPECT_EQ(healthStatus(service.port()), 200);
    httplib::Client operatorClient("127.0.0.1", service.port());
    operatorClient.set_read_timeout(5s);
    const auto metrics = operatorClient.Get("/metrics");
    ASSERT_TRUE(metrics);
    EXPECT_EQ(metrics->status, 200);

    gate.open();
    // Clearing the vector joins each jthread, so every feed has finished before fed is read.
    feeds.clear();
    EXPECT_EQ(fed, 4) << "the feeds queued behind the waiting ones are answered";
}

TEST(ConnectionBounds, ASecondServiceOnAPortInUseExitsWithAFailure)
{
    const std::filesystem::path first = tessaro::test::makeTempDir("tessaro-service-first");
    // Port 0 lets the first service pick a free port, which is then read from its listening line.
    tessaro::test::ChildProcess running(tessaro::test::ServiceProgram,
                                        {"--listen", "127.0.0.1:0", "--data-dir", first.string()});
    const std::regex listening("listening on http://127\\.0\\.0\\.1:([0-9]+)");
    std::smatch found;
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    std::string log;
    // Polls the child's output every 20 ms for up to 20 s, stopping early if the child ends.
    while (std::chrono::steady_clock::now() < deadline && !running.hasEnded()
           && !std::regex_search(log = running.output(), found, listening))
        std::this_thread::sleep_for(20ms);
    // found holds the whole match plus one group only when the listening line was seen.
    ASSERT_TRUE(found.size() == 2) << log;
    const std::string port = found[1];

    const std::filesystem::path second = tessaro::test::makeTempDir("tessaro-service-second");
    tessaro::test::ChildProcess again(tessaro::test::ServiceProgram,
                                      {"--listen", "127.0.0.1:" + port, "--data-dir", second.string()});
    const tessaro::test::ChildResult refused = again.wait(10s);
    // The second service must exit by itself with code 1 and report on stderr the port it could
    // not listen on and why.
    EXPECT_EQ(refused.exitCode, 1) << "-1: it was still running";
    EXPECT_NE(refused.err.find("cannot listen on 127.0.0.1:" + port + ": Address already in use"), std::string::npos)
        << refused.err;
    // The failed second start must leave the first service running.
    EXPECT_FALSE(running.hasEnded());
    running.stop();
}

} // namespace
} // namespace tessaro::server::connection_bounds_test
