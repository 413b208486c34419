#include "util/http/HttpClient.h"
#include "util/http/Transfer.h"

#include "support/RawServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace tessaro::util;
using tessaro::test::RawServer;

namespace time_limits_test {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// A site that promises a megabyte and then sends `chunk` every `every`,
// never finishing.
RawServer drippingSite(std::string chunk, std::chrono::milliseconds every)
{
    return RawServer([chunk = std::move(chunk), every](const std::string&) {
        return RawServer::Reply{.bytes = "HTTP/1.1 200 OK\r\nContent-Length: 1000000\r\n\r\n<p>",
                                .drip = chunk,
                                .dripEvery = every};
    });
}

struct CeilingGuard {
    explicit CeilingGuard(std::chrono::milliseconds bound) { setCeilingBound(bound); }
    ~CeilingGuard() { setCeilingBound(0ms); }
};

// One byte every 100 ms never leaves the connection silent, but is far below
// the low-speed rule: the call ends after about its time-out, as a body that
// broke off, keeping what arrived.
TEST(TimeLimits, ADrippingSiteEndsAsAReadFailure)
{
    RawServer site = drippingSite("x", 100ms);
    PageOptions page;
    page.timeoutSeconds = 1;
    page.wantReplyBody = true;
    auto started = Clock::now();
    const PageReply reply = fetchPage(site.url("/"), page);
    EXPECT_LT(Clock::now() - started, 5s);
    EXPECT_EQ(reply.statusText, "200 OK");
    EXPECT_EQ(reply.readFailure, "713 读取数据失败!");
    EXPECT_TRUE(reply.replyBody.starts_with("<p>x")) << reply.replyBody;

    DataOptions data;
    data.timeoutSeconds = 1;
    started = Clock::now();
    const DataReply dataReply = fetchData(site.url("/"), data);
    EXPECT_LT(Clock::now() - started, 5s);
    EXPECT_EQ(dataReply.statusCode, 0);
    // Both calls closed their connections.
    for (int i = 0; i < 100 && site.closedByClient() < 2; ++i)
        std::this_thread::sleep_for(10ms);
    EXPECT_EQ(site.closedByClient(), 2u);
}

// Fast enough for the low-speed rule but endless: the ceiling ends it, also
// for fetchBasic, which has no other time limit.
TEST(TimeLimits, TheCeilingEndsAnEndlessBody)
{
    RawServer site = drippingSite(std::string(4096, 'x'), 50ms);
    CeilingGuard ceiling(700ms);

    PageOptions page;
    page.timeoutSeconds = 1;
    auto started = Clock::now();
    const PageReply reply = fetchPage(site.url("/"), page);
    EXPECT_LT(Clock::now() - started, 4s);
    EXPECT_EQ(reply.readFailure, "713 读取数据失败!");
    EXPECT_GT(reply.text.size(), 20000u);

    started = Clock::now();
    const BasicReply basic = fetchBasic(site.url("/"));
    EXPECT_LT(Clock::now() - started, 4s);
    EXPECT_GT(basic.body.size(), 20000u);
}

// A peer that takes the request and never answers: fetchBasic gives up after
// its time-out of silence, as the other calls do, instead of waiting for the
// ceiling.
TEST(TimeLimits, ASilentPeerEndsFetchBasicAfterItsTimeOut)
{
    RawServer site(std::string(), /*holdOpen=*/true);
    BasicOptions options;
    options.timeoutSeconds = 1;
    const auto started = Clock::now();
    const BasicReply reply = fetchBasic(site.url("/send?key=k"), options);
    EXPECT_LT(Clock::now() - started, 5s);
    EXPECT_TRUE(reply.body.empty());
    EXPECT_EQ(site.requests().size(), 1u);
}

TEST(TimeLimits, AStopEndsADripAtOnce)
{
    RawServer site = drippingSite("x", 100ms);
    std::stop_source stop;
    std::jthread stopper([&] {
        std::this_thread::sleep_for(200ms);
        stop.request_stop();
    });
    const auto started = Clock::now();
    const PageReply reply = fetchPage(site.url("/"), {}, stop.get_token());
    EXPECT_LT(Clock::now() - started, 2s);
    EXPECT_EQ(reply.statusText, "712 服务器未响应!");
}

} // namespace
} // namespace time_limits_test
