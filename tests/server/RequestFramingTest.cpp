// Where one request ends and the next begins, as the service reads it before
// any route: shapes that two readers could frame differently are refused and
// nothing behind them runs; chunked bodies, "100 Continue" and pipelined
// requests are served.
#include "RawConnection.h"
#include "RunningService.h"

#include "server/store/SqliteStore.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <ostream>
#include <sstream>
#include <thread>

namespace tessaro::server::request_framing_test {
namespace {

using test::RawConnection;
using test::RunningService;
using namespace std::chrono_literals;

// A request that would store feedback if it were ever run.
const std::string Smuggled = "GET /fk.php?nr=smuggled&IMEI=x HTTP/1.1\r\nHost: t\r\n\r\n";
// One rule for machine m1, as the program uploads it.
const std::string Upload = "id=m1&jknr=word%3C%3E%3C%3E%3C%3E%3C%3E%3C%3E%3C%3E%E5%8D%B3%E6%97%B6%E8%BE%BE%7Ck%0D%0A";

int countOf(const std::string& text, std::string_view part)
{
    int count = 0;
    // Searching again from at + 1 counts overlapping matches: "aaa" holds "aa" twice.
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

struct Shape {
    const char* name;
    std::string request;
    int status;
};

// gtest calls this to print a parameter, so a failing instance is shown by its name rather than
// its request bytes.
void PrintTo(const Shape& c, std::ostream* os)
{
    *os << c.name;
}

class AmbiguousRequest : public testing::TestWithParam<Shape> {};

TEST_P(AmbiguousRequest, IsRefusedAndWhatFollowsItNeverRuns)
{
    RunningService service;
    ASSERT_TRUE(service.running());
    RawConnection client("127.0.0.2", service.port());
    // The smuggled GET follows the bad request in the same send. A reader that framed the first
    // request differently would treat the GET as a second request.
    ASSERT_TRUE(client.send(GetParam().request + Smuggled));
    const std::string reply = client.read(3s);
    EXPECT_TRUE(reply.starts_with("HTTP/1.1 " + std::to_string(GetParam().status) + " ")) << reply;
    // A single status line means the smuggled request got no reply of its own.
    EXPECT_EQ(countOf(reply, "HTTP/1.1 "), 1) << reply;
    EXPECT_TRUE(client.closed());
    // The smuggled request targets the feedback route, so a feedback count of zero shows it never
    // ran. A machine count of zero shows the refused POST to /tjxx stored nothing.
    EXPECT_EQ(service.store().counts()->feedback, 0);
    EXPECT_EQ(service.store().counts()->machines, 0);
}

// Each Shape pairs a request with the status expected for it, and the last argument names each
// instance after Shape::name. The length in LengthPastTheBound is above the largest 64-bit
// unsigned value, so it cannot be parsed into one.
INSTANTIATE_TEST_SUITE_P(
    Framing, AmbiguousRequest,
    testing::Values(
        Shape{"LengthBesideChunked",
              "POST /tjxx HTTP/1.1\r\nHost: t\r\nContent-Length: 5\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n",
              400},
        Shape{"ChunkedAfterAnotherCoding",
              "POST /tjxx HTTP/1.1\r\nHost: t\r\nTransfer-Encoding: gzip, chunked\r\n\r\n", 501},
        Shape{
            "TwoTransferEncodings",
            "POST /tjxx HTTP/1.1\r\nHost: t\r\nTransfer-Encoding: chunked\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n",
            501},
        Shape{"TwoLengths", "POST /tjxx HTTP/1.1\r\nHost: t\r\nContent-Length: 0\r\nContent-Length: 60\r\n\r\n", 400},
        Shape{"BlankBeforeColon", "POST /tjxx HTTP/1.1\r\nHost: t\r\nContent-Length : 60\r\n\r\n", 400},
        Shape{"FoldedCoding", "POST /tjxx HTTP/1.1\r\nHost: t\r\nTransfer-Encoding:\r\n chunked\r\n\r\n0\r\n\r\n",
              400},
        Shape{"ChunkedOnHttp10", "POST /tjxx HTTP/1.0\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n", 400},
        Shape{"SignedLength", "POST /tjxx HTTP/1.1\r\nHost: t\r\nContent-Length: +60\r\n\r\n", 400},
        Shape{"BareLineFeeds", "GET /healthz HTTP/1.1\nHost: t\n\n", 400},
        Shape{"ChunkSizeNotHex", "POST /tjxx HTTP/1.1\r\nHost: t\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n", 400},
        Shape{"ChunkLongerThanItsSize",
              "POST /tjxx HTTP/1.1\r\nHost: t\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nid=m1\r\n0\r\n\r\n", 400},
        Shape{"LengthPastTheBound", "POST /tjxx HTTP/1.1\r\nHost: t\r\nContent-Length: 99999999999999999999\r\n\r\n",
              413}),
    [](const testing::TestParamInfo<Shape>& info) { return std::string(info.param.name); });

TEST(RequestFraming, AChunkedBodyReachesTheRouteDecoded)
{
    RunningService service;
    ASSERT_TRUE(service.running());
    RawConnection client("127.0.0.2", service.port());
    std::ostringstream chunks;
    const std::size_t half = Upload.size() / 2;
    // The 88-byte Upload is split into two chunks of 44, so both size lines read "2c" in hex. The
    // first size line carries an extension and the body ends with a trailer line, and the decoder
    // has to skip both.
    chunks << std::hex << half << ";note=first\r\n"
           << Upload.substr(0, half) << "\r\n"
           << (Upload.size() - half) << "\r\n"
           << Upload.substr(half) << "\r\n0\r\nX-Trailer: dropped\r\n\r\n";
    ASSERT_TRUE(client.send("POST /corvella/scjk.php HTTP/1.1\r\nHost: t\r\n" + service.authorization()
                            + "\r\nContent-Type: "
                              "application/x-www-form-urlencoded\r\nTransfer-Encoding: chunked\r\n\r\n"
                            + chunks.str()));
    const std::string reply = client.read(3s);
    EXPECT_TRUE(reply.starts_with("HTTP/1.1 200 ")) << reply;
    const auto rules = service.store().rulesOf("m1");
    ASSERT_TRUE(rules);
    ASSERT_EQ(rules->size(), 1u);
    // "word" arriving whole in the first cell shows the two chunks were joined before the form was
    // decoded.
    EXPECT_EQ(rules->front().cells[0], "word");
}

TEST(RequestFraming, ContinueIsAnsweredBeforeTheBodyAndATooLargeOneIsRefusedUnread)
{
    ServiceConfig config;
    // 4096 lies between Upload's 88 bytes and the 5000 the second request announces.
    config.maxBodyBytes = 4096;
    RunningService service(config);
    ASSERT_TRUE(service.running());

    RawConnection client("127.0.0.2", service.port());
    ASSERT_TRUE(client.send("POST /corvella/scjk.php HTTP/1.1\r\nHost: t\r\n" + service.authorization()
                            + "\r\nContent-Type: "
                              "application/x-www-form-urlencoded\r\nExpect: 100-continue\r\nContent-Length: "
                            + std::to_string(Upload.size()) + "\r\n\r\n"));
    // The interim reply has to arrive before any body byte is sent. readUntil stops at its blank
    // line, so the final reply is not consumed here.
    EXPECT_EQ(client.readUntil("\r\n\r\n", 3s), "HTTP/1.1 100 Continue\r\n\r\n");
    ASSERT_TRUE(client.send(Upload));
    const std::string reply = client.read(3s);
    EXPECT_TRUE(reply.starts_with("HTTP/1.1 200 ")) << reply;
    // The final reply must not repeat the interim one.
    EXPECT_EQ(countOf(reply, "100 Continue"), 0) << reply;
    EXPECT_EQ(service.store().counts()->rules, 1);

    RawConnection large("127.0.0.3", service.port());
    // The announced 5000 bytes exceed the 4096 bound, and no body is sent, so the refusal has to
    // come from the headers alone.
    ASSERT_TRUE(large.send("POST /corvella/scjk.php HTTP/1.1\r\nHost: t\r\nExpect: 100-continue\r\nContent-Length: "
                           "5000\r\n\r\n"));
    EXPECT_TRUE(large.readUntil("\r\n\r\n", 3s).starts_with("HTTP/1.1 413 "));
}

// The service as RunningService starts it, but keeping connections.
class KeptAliveService {
public:
    // Builds the same store, log, clock and server as RunningService, but adds no access key and
    // leaves keepAliveSeconds as the caller set it.
    explicit KeptAliveService(ServiceConfig config)
        : directory_(tessaro::test::makeTempDir("tessaro-kept-alive"))
        , store_(std::move(SqliteStore::open(directory_ / "service.db")).value())
    {
        ServiceServer::Options options;
        options.config = std::move(config);
        options.dataDirectory = directory_;
        server_ = std::make_unique<ServiceServer>(*store_, log_, clock_, std::move(options));
        port_ = server_->bind("127.0.0.1", 0);
        serving_ = std::thread([this] { server_->serve(); });
    }
    // serve() runs on its own thread, so the server is stopped before that thread is joined.
    ~KeptAliveService()
    {
        server_->stop();
        serving_.join();
    }
    int port() const { return port_; }
    ServiceServer& server() { return *server_; }

private:
    // Members are destroyed in reverse order, so the thread and server go before the log, clock
    // and store that the server was given.
    std::filesystem::path directory_;
    std::unique_ptr<ServiceStore> store_;
    SystemClock clock_;
    std::ostringstream logText_;
    ServiceLog log_{logText_};
    std::unique_ptr<ServiceServer> server_;
    int port_ = 0;
    std::thread serving_;
};

TEST(RequestFraming, PipelinedRequestsOnAKeptConnectionAreAnsweredInOrder)
{
    ServiceConfig config;
    // A one-second idle limit keeps the wait for the quiet close short.
    config.keepAliveSeconds = 1;
    KeptAliveService service(config);
    ASSERT_GT(service.port(), 0);

    RawConnection client("127.0.0.2", service.port());
    // A stray blank line sits between the two pipelined requests, and the server must skip it and
    // still answer both.
    ASSERT_TRUE(client.send("GET /healthz HTTP/1.1\r\nHost: t\r\n\r\n\r\nGET /metrics HTTP/1.1\r\nHost: t\r\n\r\n"));
    // Reading until text from the metrics reply means both replies are in.
    const std::string replies = client.readUntil("tessaro_machines", 3s);
    EXPECT_EQ(countOf(replies, "HTTP/1.1 200 "), 2) << replies;
    // The health body has to come before the metrics text, so the replies came back in request
    // order.
    EXPECT_LT(replies.find("ok\n"), replies.find("# HELP")) << replies;
    EXPECT_FALSE(client.closed());

    // Kept, then closed quietly once idle for KeepAliveSeconds.
    ASSERT_TRUE(client.send("GET /healthz HTTP/1.1\r\nHost: t\r\n\r\n"));
    EXPECT_TRUE(client.readUntil("ok\n", 3s).starts_with("HTTP/1.1 200 "));
    const auto idle = std::chrono::steady_clock::now();
    // Nothing more is sent, so this read ends empty when the server closes the idle connection.
    // The 900 ms floor below leaves room for timer slack under the 1 s limit.
    EXPECT_EQ(client.read(5s), "");
    EXPECT_TRUE(client.closed());
    EXPECT_GE(std::chrono::steady_clock::now() - idle, 900ms);
    // An idle keep-alive close must not be counted as a header timeout.
    EXPECT_EQ(service.server().metrics().refusedConnections("header-timeout"), 0u);
}

} // namespace
} // namespace tessaro::server::request_framing_test
