/*
 * Tests fetchData, which returns status, body, headers and cookies, and empties all of them when
 * an exchange fails. A parameterised suite checks the exact request bytes for method codes and
 * cookies. Other tests cover redirects, failures, body caps, stopping, parallel calls, proxy
 * credentials and the environment proxy. The reply body cap set by setReplyBodyCap outlives a
 * call, so each attempt that changes it puts the default back.
 */
#include "util/http/HttpClient.h"
#include "util/http/Transfer.h"

#include "support/LoopbackServer.h"
#include "support/RawServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

using namespace tessaro::util;
using tessaro::test::LoopbackServer;
using tessaro::test::rawHttpReply;
using tessaro::test::RawServer;

namespace fetch_data_test {
namespace {

const std::string DataUserAgent = "User-Agent: Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1)\r\n";

// One parameterised case: firstLines go right after Host, before the fixed Accept, Referer,
// Accept-Language and User-Agent lines, and extraLines go after them.
struct WireCase {
    const char* name;
    DataOptions options;
    const char* method;
    std::string extraLines; // expected after the default lines
    std::string expectedBody;
    std::string firstLines = {}; // expected right after Host
};

class FetchDataWire : public ::testing::TestWithParam<WireCase> {};

TEST_P(FetchDataWire, SendsTheComposedRequest)
{
    const WireCase& c = GetParam();
    RawServer server(rawHttpReply("HTTP/1.1 200 OK", {}, "ok"));
    const std::string url = server.url("/d?id=7");
    const DataReply reply = fetchData(url, c.options);
    ASSERT_EQ(reply.statusCode, 200);

    std::string expected = std::string(c.method) + " /d?id=7 HTTP/1.1\r\nHost: 127.0.0.1:"
                         + std::to_string(server.port()) + "\r\n" + c.firstLines + "Accept: */*\r\nReferer: " + url
                         + "\r\nAccept-Language: zh-cn\r\n" + DataUserAgent + c.extraLines;
    // A POST always carries Content-Length, 0 when no body is expected; other methods carry it
    // only when a body is expected.
    if (!c.expectedBody.empty() || c.options.methodCode == Post)
        expected += "Content-Length: " + std::to_string(c.expectedBody.size()) + "\r\n";
    expected += "\r\n" + c.expectedBody;
    EXPECT_EQ(server.lastRequest(), expected);
}

DataOptions postOf(std::string bodyText)
{
    DataOptions options;
    options.methodCode = Post;
    options.bodyText = std::move(bodyText);
    return options;
}

DataOptions methodOf(int code)
{
    DataOptions options;
    options.methodCode = code;
    return options;
}

DataOptions cookiesOf(std::string cookies)
{
    DataOptions options;
    options.cookies = std::move(cookies);
    return options;
}

// Codes 9 and -1 name no method and fall back to GET. POST text is expected as the same UTF-8
// bytes it was given. In CookiePassed the cookies value is a whole header line, and it must appear
// once, right after Host.
INSTANTIATE_TEST_SUITE_P(
    Requests, FetchDataWire,
    ::testing::Values(WireCase{"Get", {}, "GET", "", ""}, WireCase{"CodeNineIsGet", methodOf(9), "GET", "", ""},
                      WireCase{"MinusOneIsGet", methodOf(-1), "GET", "", ""},
                      WireCase{"PostSendsUtf8", postOf("content=你好"), "POST",
                               "Content-Type: application/x-www-form-urlencoded\r\n", "content=你好"},
                      // The Cookie header is set before the header text is applied.
                      WireCase{"CookiePassed", cookiesOf("Cookie: a=1"), "GET", "", "", "Cookie: a=1\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// replyHeaders here starts at the first header line, without the status line. replyCookies puts
// the server's b=3 before the caller's a=1.
TEST(FetchData, ReturnsBodyStatusHeadersAndCookies)
{
    RawServer server(rawHttpReply("HTTP/1.1 404 Not Found", {"Set-Cookie: b=3; path=/", "X-Seen: yes"}, "{}"));
    DataOptions options;
    options.cookies = "a=1";
    const DataReply reply = fetchData(server.url("/api"), options);
    EXPECT_EQ(reply.statusCode, 404);
    EXPECT_EQ(reply.body, "{}");
    EXPECT_EQ(reply.replyHeaders,
              "Set-Cookie: b=3; path=/\r\nX-Seen: yes\r\nContent-Length: 2\r\nConnection: close\r\n");
    EXPECT_EQ(reply.replyCookies, "b=3; a=1");
    EXPECT_EQ(reply.cookies, "b=3; a=1");

    // Without the cookies argument nothing is merged.
    const DataReply unmerged = fetchData(server.url("/api"));
    EXPECT_EQ(unmerged.replyCookies, "b=3");
    EXPECT_TRUE(unmerged.cookies.empty());
}

TEST(FetchData, FollowsRedirectsUnlessTold)
{
    LoopbackServer server;
    server.reply("/old", 301, "moved", "text/plain", {{"Location", "/new"}});
    server.reply("/new", 200, "new", "text/plain");
    EXPECT_EQ(fetchData(server.url("/old")).body, "new");

    DataOptions options;
    options.noRedirect = true;
    const DataReply held = fetchData(server.url("/old"), options);
    EXPECT_EQ(held.statusCode, 301);
    EXPECT_EQ(held.body, "moved");
    EXPECT_NE(held.replyHeaders.find("Location: /new\r\n"), std::string::npos);
}

// A failed exchange gives the empty body, status 0 and no headers, whatever
// had arrived before it failed.
TEST(FetchData, FailuresGiveEmptyValues)
{
    RawServer brokenBody("HTTP/1.1 200 OK\r\nContent-Length: 50\r\nConnection: close\r\n\r\npartial");
    RawServer silent("", /*holdOpen=*/true);
    LoopbackServer big;
    big.reply("/big", 200, std::string(4096, 'x'), "text/plain");
    int closedPort = 0;
    {
        RawServer closed("");
        closedPort = closed.port();
    }

    // quick lets the silent server time out after about a second. smallCap limits a single call
    // below the 4096-byte body while the global cap keeps its default.
    DataOptions quick;
    quick.timeoutSeconds = 1;
    DataOptions smallCap;
    smallCap.maxBodyBytes = 1024;
    struct Attempt {
        const char* name;
        std::string url;
        DataOptions options;
        std::size_t bodyCap;
    };
    // Only "over the cap" lowers the global cap, to 1024, for the 4096-byte reply. The file URL
    // checks that a scheme other than http fails with the same empty values as a network error.
    const Attempt attempts[] = {
        {"refused", "http://127.0.0.1:" + std::to_string(closedPort) + "/", {}, DefaultReplyBodyCap},
        {"body broke off", brokenBody.url("/"), {}, DefaultReplyBodyCap},
        {"time-out", silent.url("/"), quick, DefaultReplyBodyCap},
        {"over the cap", big.url("/big"), {}, 1024},
        {"over the call's own cap", big.url("/big"), smallCap, DefaultReplyBodyCap},
        {"not http", "file:///etc/hostname", {}, DefaultReplyBodyCap},
    };
    for (const Attempt& attempt : attempts) {
        // The cap is global, so it is restored right after each call, before the next attempt or
        // any later test can see it.
        setReplyBodyCap(attempt.bodyCap);
        const DataReply reply = fetchData(attempt.url, attempt.options);
        setReplyBodyCap(DefaultReplyBodyCap);
        EXPECT_TRUE(reply.body.empty()) << attempt.name;
        EXPECT_EQ(reply.statusCode, 0) << attempt.name;
        EXPECT_TRUE(reply.replyHeaders.empty()) << attempt.name;
    }
}

TEST(FetchData, StopRequestAbandonsATransferInFlight)
{
    RawServer silent("", /*holdOpen=*/true);
    std::stop_source stop;
    std::jthread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        stop.request_stop();
    });
    DataOptions options;
    options.timeoutSeconds = -1; // libcurl's own time-outs: only the stop ends it
    const auto started = std::chrono::steady_clock::now();
    const DataReply reply = fetchData(silent.url("/"), options, stop.get_token());
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
    EXPECT_EQ(reply.statusCode, 0);
    EXPECT_TRUE(reply.body.empty());
}

// Calls share only the pool, so they run side by side on any threads.
TEST(FetchData, CallsRunInParallel)
{
    LoopbackServer server;
    // Each reply echoes the number from its path, so a reply that lands in the wrong slot shows as
    // a mismatch.
    server.route("/n/(\\d+)", [](const httplib::Request& request, httplib::Response& response) {
        response.set_content(request.matches[1].str(), "text/plain");
    });
    std::vector<std::string> bodies(32);
    {
        // Four workers take interleaved indices (worker, worker + 4, ...), so each slot of bodies
        // is written by one thread. The jthreads join when the block ends, before bodies is read.
        std::vector<std::jthread> workers;
        for (int worker = 0; worker < 4; ++worker)
            workers.emplace_back([&, worker] {
                for (int i = worker; i < 32; i += 4)
                    bodies[i] = fetchData(server.url("/n/" + std::to_string(i))).body;
            });
    }
    for (int i = 0; i < 32; ++i)
        EXPECT_EQ(bodies[i], std::to_string(i));
}

// A proxy that answers every request itself, recording what reached it.
std::string proxiedReply()
{
    return rawHttpReply("HTTP/1.1 200 OK", {}, "via proxy");
}

TEST(FetchData, ProxyCredentialsReachOnlyTheProxyOnce)
{
    RawServer proxy(proxiedReply());
    DataOptions options;
    options.proxy = "127.0.0.1:" + std::to_string(proxy.port());
    options.proxyUser = "用户";
    options.proxyPassword = "pass";
    // The host is never contacted. The request goes to the proxy with the full URL in its request
    // line, as the next check shows.
    EXPECT_EQ(fetchData("http://deals.example/feed", options).body, "via proxy");

    const std::string request = proxy.lastRequest();
    EXPECT_EQ(request.rfind("GET http://deals.example/feed HTTP/1.1\r\n", 0), 0u) << request;
    // Base64 of the GB18030 bytes of "用户:pass", once.
    const auto first = request.find("\r\nProxy-Authorization: Basic 08O7pzpwYXNz\r\n");
    ASSERT_NE(first, std::string::npos) << request;
    // A second Proxy-Authorization after the first fails the test, and the request must carry no
    // Authorization header for the server.
    EXPECT_EQ(request.find("Proxy-Authorization:", first + 3), std::string::npos) << request;
    EXPECT_EQ(request.find("\r\nAuthorization:"), std::string::npos) << request;
}

// Without a proxy argument fetchData honours the environment's proxy, as
// libcurl does by default; fetchPage and fetchBasic never do.
TEST(FetchData, OnlyFetchDataHonoursTheEnvironmentProxy)
{
    RawServer proxy(proxiedReply());
    int closedPort = 0;
    {
        RawServer closed("");
        closedPort = closed.port();
    }
    // Nothing listens on the target port, so only a call that goes through the proxy can get a
    // body.
    const std::string url = "http://127.0.0.1:" + std::to_string(closedPort) + "/x";
    // http_proxy is set for the three calls only and is cleared before any check runs, so no later
    // test sees it.
    setenv("http_proxy", proxy.baseUrl().c_str(), 1);
    const DataReply data = fetchData(url);
    const PageReply page = fetchPage(url);
    const BasicReply basic = fetchBasic(url);
    unsetenv("http_proxy");

    EXPECT_EQ(data.body, "via proxy");
    EXPECT_EQ(page.statusText, "711 发送请求失败!");
    EXPECT_TRUE(basic.body.empty());
    // One request reached the proxy, from fetchData; fetchPage and fetchBasic went to the refused
    // port directly.
    EXPECT_EQ(proxy.requests().size(), 1u);
}

} // namespace
} // namespace fetch_data_test
