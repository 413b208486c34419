/*
 * Tests fetchBasic against loopback servers that record the raw request bytes. A parameterised
 * suite builds the exact request each option set must put on the wire and compares it byte for
 * byte with what the server received. Single tests cover the reply fields, the header-block size
 * limit, partial bodies, failures, stopping and URLs without a scheme. Each test owns its
 * RawServer, which answers with one canned reply, so nothing passes from one test to the next.
 */
#include "util/http/HttpClient.h"
#include "util/text/Charset.h"

#include "support/RawServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace tessaro::util;
using tessaro::test::rawHttpReply;
using tessaro::test::RawServer;

namespace fetch_basic_test {
namespace {

// One parameterised case: the options for fetchBasic, the header lines expected after Host, the
// expected body, and the method that must open the request line.
struct WireCase {
    const char* name;
    BasicOptions options;
    std::string expectedLines; // after Host
    std::string expectedBody;
    const char* method;
};

class FetchBasicWire : public ::testing::TestWithParam<WireCase> {};

TEST_P(FetchBasicWire, SendsTheComposedRequest)
{
    const WireCase& c = GetParam();
    RawServer server(rawHttpReply("HTTP/1.1 200 OK", {}, "ok"));
    const std::string url = server.url("/push?k=1");
    const BasicReply reply = fetchBasic(url, c.options);
    ASSERT_EQ(reply.body, "ok");

    // The Referer value depends on the server's port, which is known only at run time. It is
    // therefore spliced in after the 9 characters of "Referer: ", so "Referer: \r\n" becomes
    // "Referer: " + url + "\r\n".
    std::string lines = c.expectedLines;
    const auto referer = lines.find("Referer: ");
    if (referer != std::string::npos)
        lines.insert(referer + 9, url);
    std::string expected = std::string(c.method)
                         + " /push?k=1 HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(server.port()) + "\r\n" + lines;
    // Content-Length appears only when a body is expected, so GET cases must carry no framing even
    // when they were given body text.
    if (!c.expectedBody.empty())
        expected += "Content-Length: " + std::to_string(c.expectedBody.size()) + "\r\n";
    expected += "\r\n" + c.expectedBody;
    EXPECT_EQ(server.lastRequest(), expected);
}

BasicOptions basicOf(int methodCode, std::string bodyText, std::string extraHeaders = {})
{
    BasicOptions options;
    options.methodCode = methodCode;
    options.bodyText = std::move(bodyText);
    options.extraHeaders = std::move(extraHeaders);
    return options;
}

// The default lines fetchBasic sends. The cases below expect User-Agent first and then this block,
// with its Referer filled in by the test.
const std::string SessionAgent = "User-Agent: Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1)\r\n";
const std::string BlockLines = "Accept: */*\r\nReferer: \r\nAccept-Language: zh-cn\r\n";

// Method code 9 names no method and still goes out as GET with its body text dropped. The POST
// case expects the body as GB18030 bytes and a form Content-Type after the default block.
INSTANTIATE_TEST_SUITE_P(
    Requests, FetchBasicWire,
    ::testing::Values(WireCase{"Get", {}, SessionAgent + BlockLines, "", "GET"},
                      WireCase{"GetSendsNoBody", basicOf(Get, "x=1"), SessionAgent + BlockLines, "", "GET"},
                      WireCase{"CodeNineSendsNoBody", basicOf(9, "x=1"), SessionAgent + BlockLines, "", "GET"},
                      WireCase{"PostSendsGb18030", basicOf(Post, "text=降价"),
                               SessionAgent + BlockLines + "Content-Type: application/x-www-form-urlencoded\r\n",
                               toGb18030("text=降价"), "POST"},
                      // The caller's User-Agent is the session's and goes out once.
                      WireCase{"CallerUserAgent", basicOf(Get, "", "user-agent: Probe/1.0"),
                               "User-Agent: Probe/1.0\r\n" + BlockLines, "", "GET"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FetchBasic, ReturnsBodyHeadersAndCookies)
{
    // The call sends a=1 while the reply sets sid=9, so the merged cookie text puts the server's
    // cookie first. replyHeaders keeps the status line and every header as received.
    RawServer server(rawHttpReply("HTTP/1.1 200 OK", {"Set-Cookie: sid=9; path=/"}, "{\"code\":0}"));
    BasicOptions options;
    options.cookies = "a=1";
    const BasicReply reply = fetchBasic(server.url("/send"), options);
    EXPECT_EQ(reply.body, "{\"code\":0}");
    EXPECT_EQ(reply.replyHeaders,
              "HTTP/1.1 200 OK\r\nSet-Cookie: sid=9; path=/\r\nContent-Length: 10\r\nConnection: close\r\n");
    EXPECT_EQ(reply.replyCookies, "sid=9; a=1");
    EXPECT_EQ(reply.cookies, "sid=9; a=1");
    EXPECT_NE(server.lastRequest().find("\r\nCookie: a=1\r\n"), std::string::npos) << server.lastRequest();
}

// fetchBasic reads the header block into a 5000-byte buffer: a longer block
// is neither returned nor searched for cookies; the body still is.
TEST(FetchBasic, HeaderBlockOverItsBufferIsDropped)
{
    const std::string statusLine = "HTTP/1.1 200 OK";
    const std::vector<std::string> base{"Set-Cookie: a=1", "Content-Length: 4", "Connection: close"};
    // The unpadded lines in bytes, each with its CRLF: 15 + 2 for the status line, 15 + 2 for
    // Set-Cookie, and 17 + 2 for each of the other two, 70 in all.
    const std::size_t baseSize = statusLine.size() + 2 + 15 + 2 + 17 + 2 + 17 + 2;
    auto withPadding = [&](std::size_t blockSize) {
        std::vector<std::string> lines = base;
        // The pad line costs 9 bytes beyond its p's ("X-Pad: " and CRLF). So blockSize 5000 gives
        // 5000 - 70 - 9 = 4921 p's and a header block of exactly 5000 bytes.
        lines.push_back("X-Pad: " + std::string(blockSize - baseSize - 9, 'p'));
        return rawHttpReply(statusLine, lines, "body");
    };

    // A block of exactly the buffer size is kept whole and its cookie found. One byte more drops
    // both headers and cookies, while the body still arrives.
    RawServer fits(withPadding(5000));
    const BasicReply inside = fetchBasic(fits.url("/"));
    EXPECT_EQ(inside.replyHeaders.size(), 5000u);
    EXPECT_EQ(inside.replyCookies, "a=1");

    RawServer tooLong(withPadding(5001));
    const BasicReply outside = fetchBasic(tooLong.url("/"));
    EXPECT_EQ(outside.body, "body");
    EXPECT_TRUE(outside.replyHeaders.empty());
    EXPECT_TRUE(outside.replyCookies.empty());
}

TEST(FetchBasic, BodyThatBreaksOffKeepsThePartRead)
{
    // Content-Length promises 100 bytes but the server closes after 7; those 7 bytes are still
    // returned as the body.
    RawServer server("HTTP/1.1 200 OK\r\nContent-Length: 100\r\nConnection: close\r\n\r\npartial");
    const BasicReply reply = fetchBasic(server.url("/"));
    EXPECT_EQ(reply.body, "partial");
    EXPECT_FALSE(reply.replyHeaders.empty());
}

TEST(FetchBasic, FailuresGiveAnEmptyBody)
{
    // A server started and destroyed inside a block leaves a port with nothing listening, so the
    // connect is refused.
    int closedPort = 0;
    {
        RawServer closed("");
        closedPort = closed.port();
    }
    EXPECT_TRUE(fetchBasic("http://127.0.0.1:" + std::to_string(closedPort) + "/").body.empty());

    // The silent server holds the connection open without replying. The stop after 200 ms must end
    // the call well within 5 seconds, with body and headers empty.
    RawServer silent("", /*holdOpen=*/true);
    std::stop_source stop;
    std::jthread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        stop.request_stop();
    });
    const auto started = std::chrono::steady_clock::now();
    const BasicReply stopped = fetchBasic(silent.url("/"), {}, stop.get_token());
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
    EXPECT_TRUE(stopped.body.empty());
    EXPECT_TRUE(stopped.replyHeaders.empty());
}

TEST(FetchBasic, UrlWithoutSchemeIsHttp)
{
    RawServer server(rawHttpReply("HTTP/1.1 200 OK", {}, "ok"));
    EXPECT_EQ(fetchBasic("127.0.0.1:" + std::to_string(server.port()) + "/Path").body, "ok");
    EXPECT_EQ(server.lastRequest().rfind("GET /Path HTTP/1.1\r\n", 0), 0u) << server.lastRequest();
}

} // namespace
} // namespace fetch_basic_test
