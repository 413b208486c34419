/*
 * Tests fetchPage, which reports a status text (a numbered failure text such as 701, 711 or 712
 * when no usable reply comes), a separate read-failure text, decoded page text and, on request,
 * the raw body bytes. A parameterised suite compares the request bytes for each method and set of
 * caller headers. Single tests cover reply parts, cookie merging, redirects and their limits, URL
 * checks, time-outs, partial bodies, the body cap, charset decoding, stopping and server
 * credentials. BodyCapGuard restores the global body cap when a test ends.
 */
#include "util/http/HttpClient.h"
#include "util/http/Transfer.h"
#include "util/text/Charset.h"

#include "support/LoopbackServer.h"
#include "support/RawServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace tessaro::util;
using tessaro::test::LoopbackServer;
using tessaro::test::rawHttpReply;
using tessaro::test::RawServer;

namespace fetch_page_test {
namespace {

const std::string PageUserAgent =
    "User-Agent: Mozilla/5.0 (compatible; MSIE 9.0; Windows NT 6.1; WOW64; Trident/5.0)\r\n";

std::string hostLine(const RawServer& server)
{
    return "Host: 127.0.0.1:" + std::to_string(server.port()) + "\r\n";
}

// expectedLines holds every line between Host and the body framing, in the order sent.
struct WireCase {
    const char* name;
    int methodCode;
    std::string bodyText;
    std::string extraHeaders;
    std::string expectedLines; // after the request line and Host
    std::string expectedBody;
    const char* method;
};

class FetchPageWire : public ::testing::TestWithParam<WireCase> {};

// Exactly the composed lines go out: libcurl adds Host and the body framing
// and nothing of its own (no Accept "*/*", no Expect, no Accept-Encoding).
TEST_P(FetchPageWire, SendsTheComposedRequest)
{
    const WireCase& c = GetParam();
    RawServer server(rawHttpReply("HTTP/1.1 200 OK", {}, "ok"));
    PageOptions options;
    options.methodCode = c.methodCode;
    options.bodyText = c.bodyText;
    options.extraHeaders = c.extraHeaders;
    const PageReply reply = fetchPage(server.url("/p?q=1"), options);
    ASSERT_EQ(reply.statusText, "200 OK");

    std::string expected = std::string(c.method) + " /p?q=1 HTTP/1.1\r\n" + hostLine(server) + c.expectedLines;
    // Content-Length follows the composed lines whenever a body is expected, and for POST even
    // when the body is empty.
    if (!c.expectedBody.empty() || c.methodCode == Post)
        expected += "Content-Length: " + std::to_string(c.expectedBody.size()) + "\r\n";
    expected += "\r\n" + c.expectedBody;
    EXPECT_EQ(server.lastRequest(), expected);
}

// The lines fetchPage adds by default, in the order they go out. A POST inserts Content-Type
// between Accept-Language and Cache-Control.
const std::string DefaultLines =
    PageUserAgent
    + "Accept: text/html, application/xhtml+xml, */*\r\n"
      "Accept-Encoding: identity\r\n"
      "Accept-Language: zh-cn\r\n"
      "Cache-Control: no-cache\r\n";

// GetCarriesBodyText shows that a GET given body text sends it, and codes 9 and -1 fall back to
// GET. In the last case the caller's lines come first with their names recased; the caller's
// User-Agent replaces the default, and Connection: keep-alive is dropped.
INSTANTIATE_TEST_SUITE_P(
    Methods, FetchPageWire,
    ::testing::Values(
        WireCase{"Get", Get, "", "", DefaultLines, "", "GET"},
        WireCase{"PostSendsGb18030", Post, "kw=尿不湿", "",
                 PageUserAgent
                     + "Accept: text/html, application/xhtml+xml, */*\r\n"
                       "Accept-Encoding: identity\r\n"
                       "Accept-Language: zh-cn\r\n"
                       "Content-Type: application/x-www-form-urlencoded\r\n"
                       "Cache-Control: no-cache\r\n",
                 toGb18030("kw=尿不湿"), "POST"},
        WireCase{"CodeNineIsGet", 9, "", "", DefaultLines, "", "GET"},
        WireCase{"MinusOneIsGet", -1, "", "", DefaultLines, "", "GET"},
        WireCase{"GetCarriesBodyText", Get, "x=1", "", DefaultLines, "x=1", "GET"},
        WireCase{"Delete", Delete, "", "", DefaultLines, "", "DELETE"},
        WireCase{"Head", Head, "", "", DefaultLines, "", "HEAD"},
        WireCase{"CallerLinesFirstKeepAliveDropped", Get, "",
                 "user-agent: X\r\nConnection: keep-alive\r\nX-requested-with: y",
                 "User-Agent: X\r\nX-Requested-With: y\r\n"
                 "Accept: text/html, application/xhtml+xml, */*\r\n"
                 "Accept-Encoding: identity\r\n"
                 "Accept-Language: zh-cn\r\n"
                 "Cache-Control: no-cache\r\n",
                 "", "GET"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FetchPage, ReturnsTheReplyParts)
{
    // A lowercase header name and two Set-Cookie lines. replyHeaders keeps them as received, while
    // replyCookies keeps only each name=value pair, without path or HttpOnly.
    RawServer server(rawHttpReply(
        "HTTP/1.1 404 Not Found",
        {"content-type: text/html", "Set-Cookie: lang=zh; path=/; HttpOnly", "Set-Cookie: a=1"}, "<p>gone</p>"));
    PageOptions options;
    options.wantReplyBody = true;
    const PageReply reply = fetchPage(server.url("/missing"), options);
    EXPECT_EQ(reply.statusText, "404 Not Found");
    EXPECT_EQ(reply.replyHeaders,
              "HTTP/1.1 404 Not Found\r\ncontent-type: text/html\r\nSet-Cookie: lang=zh; path=/; HttpOnly\r\n"
              "Set-Cookie: a=1\r\nContent-Length: 11\r\nConnection: close\r\n");
    EXPECT_EQ(reply.text, "<p>gone</p>");
    EXPECT_EQ(reply.replyBody, "<p>gone</p>");
    EXPECT_EQ(reply.replyCookies, "lang=zh; a=1");
    EXPECT_TRUE(reply.readFailure.empty());

    // Without asking for the bytes the page is held once, as text.
    const PageReply textOnly = fetchPage(server.url("/missing"));
    EXPECT_EQ(textOnly.text, "<p>gone</p>");
    EXPECT_TRUE(textOnly.replyBody.empty());
}

TEST(FetchPage, SendsAndMergesCookies)
{
    // The reply's b=3 replaces the caller's b=2, and the merge leaves c=deleted out. Reply cookies
    // come first, giving "b=3; a=1".
    RawServer server(rawHttpReply("HTTP/1.1 200 OK", {"Set-Cookie: b=3", "Set-Cookie: c=deleted"}, ""));
    PageOptions options;
    options.cookies = "a=1; b=2";
    const PageReply reply = fetchPage(server.url("/"), options);
    EXPECT_NE(server.lastRequest().find("\r\nCookie: a=1; b=2\r\n"), std::string::npos) << server.lastRequest();
    EXPECT_EQ(reply.replyCookies, "b=3; a=1");
    EXPECT_EQ(reply.cookies, "b=3; a=1");

    // With merging off, replyCookies lists every reply cookie as sent, and cookies returns the
    // caller's text unchanged.
    options.mergeReplyCookies = false;
    const PageReply unmerged = fetchPage(server.url("/"), options);
    EXPECT_EQ(unmerged.replyCookies, "b=3; c=deleted");
    EXPECT_EQ(unmerged.cookies, "a=1; b=2");
}

// With cookies given, cookies that a followed redirect sets go on to the next
// request of the same call; without, none do. Nothing survives the call.
TEST(FetchPage, CarriesRedirectCookiesOnlyWhenGivenCookies)
{
    LoopbackServer server;
    server.reply("/login", 302, "", "text/html", {{"Location", "/home"}, {"Set-Cookie", "session=7; Path=/"}});
    server.reply("/home", 200, "home");
    // Joins every Cookie header of the last request, each followed by a semicolon, so an empty
    // result means /home got no Cookie header.
    auto cookiesAtHome = [&] {
        std::string all;
        for (const auto& [name, value] : server.lastRequest().headers)
            if (name == "Cookie")
                all += value + ";";
        return all;
    };

    PageOptions options;
    options.cookies = "a=1";
    EXPECT_EQ(fetchPage(server.url("/login"), options).text, "home");
    EXPECT_NE(cookiesAtHome().find("session=7"), std::string::npos) << cookiesAtHome();
    EXPECT_NE(cookiesAtHome().find("a=1"), std::string::npos) << cookiesAtHome();

    // A second call without cookies: session=7 from the first call was not kept.
    EXPECT_EQ(fetchPage(server.url("/login")).text, "home");
    EXPECT_EQ(cookiesAtHome(), "");
}

TEST(FetchPage, RejectsUrlsThatAreNotHttp)
{
    // Each URL fails the check with the 701 text before any connection is made: no scheme, a
    // scheme other than http, no host, an empty string, or a broken separator.
    for (const char* url : {"example/a", "ftp://127.0.0.1/x", "file:///etc/passwd", "http://", "", "http//x"}) {
        const PageReply reply = fetchPage(url);
        EXPECT_EQ(reply.statusText, "701 解析URL地址失败!") << url;
        EXPECT_TRUE(reply.text.empty()) << url;
    }
}

TEST(FetchPage, SendsNonAsciiUrlsPercentEncoded)
{
    RawServer server(rawHttpReply("HTTP/1.1 200 OK", {}, ""));
    // The space and the non-ASCII bytes are percent-encoded in the request line, with capital hex
    // digits as the expected path shows.
    fetchPage(server.url("/s?kw=尿 布"));
    EXPECT_EQ(server.lastRequest().rfind("GET /s?kw=%E5%B0%BF%20%E5%B8%83 HTTP/1.1\r\n", 0), 0u)
        << server.lastRequest();
}

TEST(FetchPage, FollowsRedirectsAndReportsOnlyTheFinalReply)
{
    LoopbackServer server;
    server.reply("/start", 302, "moved", "text/html", {{"Location", "/next"}, {"Set-Cookie", "hop=1"}});
    server.reply("/next", 200, "<p>there</p>");

    // When the redirect is followed, the 302's headers, cookie and body are gone. redirectTarget
    // is empty and replyHeaders begins at the final status line.
    const PageReply followed = fetchPage(server.url("/start"));
    EXPECT_EQ(followed.statusText, "200 OK");
    EXPECT_EQ(followed.text, "<p>there</p>");
    EXPECT_TRUE(followed.redirectTarget.empty());
    EXPECT_EQ(followed.replyHeaders.find("hop=1"), std::string::npos);
    EXPECT_EQ(followed.replyHeaders.rfind("HTTP/1.1 200 OK\r\n", 0), 0u);

    PageOptions options;
    options.noRedirect = true;
    const PageReply held = fetchPage(server.url("/start"), options);
    EXPECT_EQ(held.statusText.rfind("302", 0), 0u);
    EXPECT_EQ(held.redirectTarget, "/next");
    EXPECT_EQ(held.text, "moved");
    EXPECT_EQ(held.replyCookies, "hop=1");
}

TEST(FetchPage, RefusesRedirectLoopsAndOtherProtocols)
{
    LoopbackServer server;
    server.reply("/loop", 302, "", "text/html", {{"Location", "/loop"}});
    // A redirect to a file URL is refused just like the loop, and no file content reaches
    // replyBody.
    server.reply("/file", 302, "", "text/html", {{"Location", "file:///etc/passwd"}});

    EXPECT_EQ(fetchPage(server.url("/loop")).statusText, "711 发送请求失败!");
    EXPECT_EQ(server.requestCount(), 21u); // the first request and 20 redirects

    PageOptions options;
    options.wantReplyBody = true;
    const PageReply file = fetchPage(server.url("/file"), options);
    EXPECT_EQ(file.statusText, "711 发送请求失败!");
    EXPECT_TRUE(file.replyBody.empty());
}

TEST(FetchPage, ConnectionRefusedIsASendFailure)
{
    // The server is destroyed at the end of the block, so nothing listens on its port and the
    // connect is refused.
    int port = 0;
    {
        RawServer closed(rawHttpReply("HTTP/1.1 200 OK", {}, ""));
        port = closed.port();
    }
    EXPECT_EQ(fetchPage("http://127.0.0.1:" + std::to_string(port) + "/").statusText, "711 发送请求失败!");
}

TEST(FetchPage, ServerThatNeverAnswersTimesOut)
{
    // A 1-second time-out with no header arriving gives the 712 text and leaves headers and text
    // empty.
    RawServer silent("", /*holdOpen=*/true);
    PageOptions options;
    options.timeoutSeconds = 1;
    const PageReply reply = fetchPage(silent.url("/"), options);
    EXPECT_EQ(reply.statusText, "712 服务器未响应!");
    EXPECT_TRUE(reply.replyHeaders.empty());
    EXPECT_TRUE(reply.text.empty());
}

TEST(FetchPage, ConnectionClosedBeforeTheReplyIsNoReply)
{
    // The server closes without writing anything. This counts as no reply (712), not as a send
    // failure.
    RawServer closing("");
    EXPECT_EQ(fetchPage(closing.url("/")).statusText, "712 服务器未响应!");
}

TEST(FetchPage, BodyThatBreaksOffKeepsThePartRead)
{
    // Promises 100 bytes, sends 10, closes.
    RawServer server("HTTP/1.1 200 OK\r\nContent-Length: 100\r\nConnection: close\r\n\r\n<p>partial");
    PageOptions options;
    options.wantReplyBody = true;
    // The status and the 10 bytes read survive; the broken body is reported only through
    // readFailure.
    const PageReply reply = fetchPage(server.url("/"), options);
    EXPECT_EQ(reply.readFailure, "713 读取数据失败!");
    EXPECT_EQ(reply.statusText, "200 OK");
    EXPECT_EQ(reply.replyBody, "<p>partial");
    EXPECT_EQ(reply.text, "<p>partial");
    EXPECT_FALSE(reply.replyHeaders.empty());
}

TEST(FetchPage, BodyStalledMidwayTimesOutAsAReadFailure)
{
    // Here the server keeps the connection open, so the 1-second time-out ends the body read
    // rather than a close. It is still a read failure, and the partial body is kept.
    RawServer server("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n<p>stalled", /*holdOpen=*/true);
    PageOptions options;
    options.timeoutSeconds = 1;
    options.wantReplyBody = true;
    const PageReply reply = fetchPage(server.url("/"), options);
    EXPECT_EQ(reply.readFailure, "713 读取数据失败!");
    EXPECT_EQ(reply.replyBody, "<p>stalled");
}

// Sets the global reply body cap for one scope and restores the default on destruction, even when
// an ASSERT leaves the test early.
struct BodyCapGuard {
    explicit BodyCapGuard(std::size_t bytes) { setReplyBodyCap(bytes); }
    ~BodyCapGuard() { setReplyBodyCap(DefaultReplyBodyCap); }
};

TEST(FetchPage, BodyOverTheCapEndsAsAReadFailure)
{
    LoopbackServer server;
    server.reply("/big", 200, std::string(5000, 'x'), "text/plain");
    BodyCapGuard cap(1024);
    PageOptions options;
    options.wantReplyBody = true;
    // A 5000-byte body against a 1024 cap: the first 1024 bytes are kept, the rest is reported as
    // a read failure, and the status stays 200 OK.
    const PageReply reply = fetchPage(server.url("/big"), options);
    EXPECT_EQ(reply.readFailure, "713 读取数据失败!");
    EXPECT_EQ(reply.statusText, "200 OK");
    EXPECT_EQ(reply.replyBody, std::string(1024, 'x'));
}

struct CharsetCase {
    const char* name;
    Bytes body;
    std::string expectedText;
};

class FetchPageCharset : public ::testing::TestWithParam<CharsetCase> {};

// replyBody must be the exact bytes served. text is the page decoded by its meta charset, or by
// detection when none is declared, into the text the case writes in source.
TEST_P(FetchPageCharset, DecodesTheDeclaredCharset)
{
    const CharsetCase& c = GetParam();
    LoopbackServer server;
    server.reply("/page", 200, c.body, "text/html");
    PageOptions options;
    options.wantReplyBody = true;
    const PageReply reply = fetchPage(server.url("/page"), options);
    EXPECT_EQ(reply.replyBody, c.body);
    EXPECT_EQ(reply.text, c.expectedText);
}

const std::string Head = "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=";

// 镕 is in GBK but not in GB2312: pages labelled gb2312 use it all the same.
INSTANTIATE_TEST_SUITE_P(
    Pages, FetchPageCharset,
    ::testing::Values(
        CharsetCase{"Utf8", Head + "utf-8\"></head>朱镕基</html>", Head + "utf-8\"></head>朱镕基</html>"},
        CharsetCase{"Gbk", toGb18030(Head + "gbk\"></head>尿不湿</html>"), Head + "gbk\"></head>尿不湿</html>"},
        CharsetCase{"Gb2312OutsideItsSet", toGb18030(Head + "gb2312\"></head>朱镕基</html>"),
                    Head + "gb2312\"></head>朱镕基</html>"},
        CharsetCase{"NoneValidUtf8", "<html>白菜</html>", "<html>白菜</html>"},
        CharsetCase{"NoneGb18030", toGb18030("<html>白菜</html>"), "<html>白菜</html>"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FetchPage, StopRequestAbandonsATransferInFlight)
{
    // The silent server never replies; the stop after 200 ms ends the call with the no-reply text
    // instead of waiting for a time-out.
    RawServer silent("", /*holdOpen=*/true);
    std::stop_source stop;
    std::jthread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        stop.request_stop();
    });
    const auto started = std::chrono::steady_clock::now();
    const PageReply reply = fetchPage(silent.url("/"), {}, stop.get_token());
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
    EXPECT_EQ(reply.statusText, "712 服务器未响应!");
}

TEST(FetchPage, SendsServerCredentials)
{
    // Credentials given as serverUser and serverPassword go to the server as a Basic Authorization
    // header.
    RawServer server(rawHttpReply("HTTP/1.1 200 OK", {}, ""));
    PageOptions options;
    options.serverUser = "user";
    options.serverPassword = "pass";
    fetchPage(server.url("/"), options);
    EXPECT_NE(server.lastRequest().find("\r\nAuthorization: Basic dXNlcjpwYXNz\r\n"), std::string::npos)
        << server.lastRequest();
}

} // namespace
} // namespace fetch_page_test
