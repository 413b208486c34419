#include "util/http/ConnectionPool.h"
#include "util/http/HttpClient.h"

#include "support/LoopbackServer.h"
#include "support/ProxyProcess.h"
#include "support/RawServer.h"
#include "support/TestAuthority.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <thread>

using namespace tessaro::util;
using tessaro::test::LoopbackServer;
using tessaro::test::ProxyProcess;
using tessaro::test::rawHttpReply;
using tessaro::test::RawServer;
using tessaro::test::TestAuthority;

namespace connection_reuse_test {
namespace {

// Every test starts and ends with an empty pool, so no connection kept by
// one test is found by the next, and keep-alive servers stop at once.
class ConnectionReuse : public ::testing::Test {
protected:
    void SetUp() override { closeIdleConnections(); }
    void TearDown() override
    {
        closeIdleConnections();
        ConnectionPool::setIdleCap(ConnectionPool::DefaultIdleCap);
        setExtraCaFile("");
    }
};

// Closes the pool when it goes, before the keep-alive servers declared ahead
// of it stop (they would otherwise wait for the kept connections).
struct ClosePoolFirst {
    ~ClosePoolFirst() { closeIdleConnections(); }
};

// A keep-alive reply "ok", or what `reply` gives for the request text.
RawServer keptAlive(std::function<RawServer::Reply(const std::string&)> reply = {})
{
    return RawServer([reply](const std::string& request) {
        if (reply)
            return reply(request);
        return RawServer::Reply{.bytes = rawHttpReply("HTTP/1.1 200 OK", {"Connection: keep-alive"}, "ok"),
                                .keepAlive = true};
    });
}

// The client closes a connection asynchronously to the server's thread
// noticing it: wait a little for the count to arrive.
std::size_t closedByClientSoon(const RawServer& server, std::size_t expected)
{
    for (int i = 0; i < 200 && server.closedByClient() < expected; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return server.closedByClient();
}

TEST_F(ConnectionReuse, SequentialCallsOnAnyThreadTravelOneTlsConnection)
{
    TestAuthority authority;
    ASSERT_TRUE(authority.ok());
    LoopbackServer server{authority.serverFiles()};
    ASSERT_TRUE(server.running());
    server.keepConnectionsAlive();
    server.reply("/", 200, "secure", "text/plain");
    setExtraCaFile(authority.caCertificate().string());
    ClosePoolFirst closeFirst;

    EXPECT_EQ(fetchPage(server.url("/")).text, "secure");
    EXPECT_EQ(fetchData(server.url("/")).body, "secure");
    EXPECT_EQ(fetchBasic(server.url("/")).body, "secure");
    std::async(std::launch::async, [&] { EXPECT_EQ(fetchPage(server.url("/")).text, "secure"); }).get();

    EXPECT_EQ(server.requestCount(), 4u);
    EXPECT_EQ(server.connectionCount(), 1u);
}

TEST_F(ConnectionReuse, KeptRequestObjectKeepsAConnectionOfItsOwn)
{
    RawServer server = keptAlive();
    ReusableRequest kept;
    DataOptions options;
    options.reuseRequest = &kept;
    EXPECT_EQ(fetchData(server.url("/"), options).body, "ok");
    EXPECT_EQ(fetchData(server.url("/"), options).body, "ok");
    EXPECT_EQ(fetchData(server.url("/")).body, "ok");
    EXPECT_EQ(fetchData(server.url("/")).body, "ok");

    const std::vector<int> on = server.requestConnections();
    ASSERT_EQ(on.size(), 4u);
    EXPECT_EQ(on[0], on[1]);
    EXPECT_EQ(on[2], on[3]);
    EXPECT_NE(on[0], on[2]);
}

// A reply that asks for the connection to close, or a request that does,
// leaves nothing to reuse.
TEST_F(ConnectionReuse, ConnectionCloseIsNotReused)
{
    RawServer server = keptAlive();
    PageOptions closing;
    closing.extraHeaders = "Connection: close";
    EXPECT_EQ(fetchPage(server.url("/"), closing).text, "ok");
    EXPECT_EQ(closedByClientSoon(server, 1), 1u);
    EXPECT_EQ(fetchPage(server.url("/")).text, "ok");
    EXPECT_EQ(server.connectionCount(), 2u);

    RawServer closingServer(rawHttpReply("HTTP/1.1 200 OK", {}, "ok")); // says "Connection: close"
    EXPECT_EQ(fetchPage(closingServer.url("/")).text, "ok");
    EXPECT_EQ(fetchPage(closingServer.url("/")).text, "ok");
    EXPECT_EQ(closingServer.connectionCount(), 2u);
}

TEST_F(ConnectionReuse, IdleCapClosesTheOldestConnection)
{
    ConnectionPool::setIdleCap(2);
    RawServer a = keptAlive(), b = keptAlive(), c = keptAlive();
    for (RawServer* server : {&a, &b, &c}) {
        EXPECT_EQ(fetchPage(server->url("/")).text, "ok");
        // libcurl ages connections in whole milliseconds.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }

    EXPECT_EQ(closedByClientSoon(a, 1), 1u);
    EXPECT_EQ(b.closedByClient(), 0u);
    EXPECT_EQ(c.closedByClient(), 0u);

    EXPECT_EQ(fetchPage(c.url("/")).text, "ok");
    EXPECT_EQ(c.connectionCount(), 1u);
    EXPECT_EQ(fetchPage(a.url("/")).text, "ok");
    EXPECT_EQ(a.connectionCount(), 2u);
}

// A stop ends a call on a kept connection at once and closes that connection:
// half a reply must never be read by the next call.
TEST_F(ConnectionReuse, StopDuringAReusedConnectionEndsTheCallAndClosesIt)
{
    RawServer server([](const std::string& request) {
        if (request.starts_with("GET /slow "))
            return RawServer::Reply{.bytes = "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nhalf", .holdOpen = true};
        return RawServer::Reply{.bytes = rawHttpReply("HTTP/1.1 200 OK", {"Connection: keep-alive"}, "ok"),
                                .keepAlive = true};
    });
    EXPECT_EQ(fetchPage(server.url("/fast")).text, "ok");

    std::stop_source stop;
    std::jthread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        stop.request_stop();
    });
    const auto started = std::chrono::steady_clock::now();
    const PageReply stopped = fetchPage(server.url("/slow"), {}, stop.get_token());
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
    EXPECT_EQ(stopped.statusText, "712 服务器未响应!");
    EXPECT_EQ(server.requestConnections(), (std::vector<int>{1, 1}));
    EXPECT_EQ(closedByClientSoon(server, 1), 1u);

    EXPECT_EQ(fetchPage(server.url("/fast")).text, "ok");
    EXPECT_EQ(server.requestConnections(), (std::vector<int>{1, 1, 2}));
}

// Real proxies on loopback in front of keep-alive origins.
class ConnectionReuseThroughProxy : public ConnectionReuse {
protected:
    void SetUp() override
    {
        ConnectionReuse::SetUp();
        ASSERT_TRUE(authority.ok());
        ASSERT_TRUE(plain.running() && secure.running());
        plain.keepConnectionsAlive();
        secure.keepConnectionsAlive();
        plain.reply("/", 200, "plain origin", "text/plain");
        secure.reply("/", 200, "secure origin", "text/plain");
        setExtraCaFile(authority.caCertificate().string());
    }

    TestAuthority authority;
    LoopbackServer plain;
    LoopbackServer secure{authority.serverFiles()};
};

TEST_F(ConnectionReuseThroughProxy, AProxyKeepsItsConnectionsApart)
{
    ProxyProcess proxy(ProxyProcess::Kind::Http);
    TESSARO_REQUIRE_PROXY(proxy);
    PageOptions viaProxy;
    viaProxy.proxy = proxy.address();

    EXPECT_EQ(fetchPage(plain.url("/")).text, "plain origin");
    EXPECT_EQ(fetchPage(plain.url("/"), viaProxy).text, "plain origin");
    EXPECT_EQ(fetchPage(plain.url("/")).text, "plain origin");
    const auto requests = plain.requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_FALSE(requests[0].hasHeader("Via"));
    EXPECT_TRUE(requests[1].hasHeader("Via"));
    EXPECT_FALSE(requests[2].hasHeader("Via"));
    EXPECT_EQ(requests[0].remotePort, requests[2].remotePort);

    // An https origin: the direct connection is not taken for the tunnel.
    EXPECT_EQ(fetchPage(secure.url("/")).text, "secure origin");
    EXPECT_EQ(fetchPage(secure.url("/"), viaProxy).text, "secure origin");
    EXPECT_NE(proxy.log().find("CONNECT 127.0.0.1:" + std::to_string(secure.port())), std::string::npos)
        << proxy.log();
    EXPECT_EQ(secure.connectionCount(), 2u);
}

// A tunnel the proxy opened for one caller's credentials never carries a
// request of a caller without them.
TEST_F(ConnectionReuseThroughProxy, ProxyCredentialsKeepTheirConnectionsApart)
{
    ProxyProcess proxy(ProxyProcess::Kind::Http, {.user = "buyer", .password = "s3cret", .connectPorts = {}});
    TESSARO_REQUIRE_PROXY(proxy);
    PageOptions withCredentials;
    withCredentials.proxy = proxy.address();
    withCredentials.proxyUser = "buyer";
    withCredentials.proxyPassword = "s3cret";
    PageOptions anonymous;
    anonymous.proxy = proxy.address();

    EXPECT_EQ(fetchPage(secure.url("/"), withCredentials).text, "secure origin");
    EXPECT_EQ(fetchPage(secure.url("/"), anonymous).statusText, "711 发送请求失败!");

    DataOptions data;
    data.proxy = proxy.address();
    data.proxyUser = "buyer";
    data.proxyPassword = "s3cret";
    EXPECT_EQ(fetchData(secure.url("/"), data).body, "secure origin");
    DataOptions anonymousData;
    anonymousData.proxy = proxy.address();
    EXPECT_EQ(fetchData(secure.url("/"), anonymousData).statusCode, 0);
    EXPECT_EQ(secure.requestCount(), 2u);
}

TEST_F(ConnectionReuse, ServerCredentialsKeepTheirConnectionsApart)
{
    RawServer server = keptAlive();
    PageOptions withCredentials;
    withCredentials.serverUser = "user";
    withCredentials.serverPassword = "pass";

    EXPECT_EQ(fetchPage(server.url("/")).text, "ok");
    EXPECT_EQ(fetchPage(server.url("/"), withCredentials).text, "ok");
    EXPECT_EQ(fetchPage(server.url("/")).text, "ok");
    // The call with credentials had a connection of its own, closed after it.
    EXPECT_EQ(server.requestConnections(), (std::vector<int>{1, 2, 1}));
    EXPECT_EQ(closedByClientSoon(server, 1), 1u);
    EXPECT_EQ(server.requests()[2].find("Authorization"), std::string::npos);
}

} // namespace
} // namespace connection_reuse_test
