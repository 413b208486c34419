// Requests that break a bound or have no readable form: each gets a clear
// 4xx reply and changes nothing in the store.
#include "RunningService.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <ostream>

namespace tessaro::server::malformed_request_test {
namespace {

using test::RunningService;

// Shrinks each limit so that a small request crosses exactly the bound a case names. For example,
// rules(3) exceeds maxRulesPerMachine 2, and rules(1, 65) has a 65-byte word against the 64-byte
// word list bound, while its whole line stays under 256.
ServiceConfig tightBounds()
{
    ServiceConfig config;
    config.maxBodyBytes = 4096;
    config.maxFieldBytes = 256;
    config.maxRuleLineBytes = 256;
    config.maxRulesPerMachine = 2;
    config.maxWordListBytes = 64;
    return config;
}

// The text is already percent-encoded and each line ends in an encoded CRLF, so it can follow
// "jknr=" in a form body directly. Each line is wordBytes 'w' characters plus the same fixed tail.
std::string rules(int count, std::size_t wordBytes = 1)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += std::string(wordBytes, 'w')
              + "%3C%3E%3C%3E%3C%3E%3C%3E%3C%3E%3C%3E%E5%8D%B3%E6%97%B6%E8%BE%BE%7Ck%0D%0A";
    return text;
}

// status is the exact reply code a case expects, such as 400, 405, 413, 414 or 404.
struct BadRequest {
    const char* name;
    const char* method;
    std::string target;
    std::string body;
    int status;
};

// Lets gtest print a failing case by its name instead of dumping the body bytes.
void PrintTo(const BadRequest& c, std::ostream* os)
{
    *os << c.name;
}

class MalformedRequest : public testing::TestWithParam<BadRequest> {};

TEST_P(MalformedRequest, IsRefusedAndChangesNothing)
{
    RunningService service(tightBounds());
    ASSERT_TRUE(service.running());
    // One stored rule for m1 gives a refused request something to overwrite. After each case the
    // count must stay 1 and its first cell must stay "kept".
    ASSERT_TRUE(service.store().replaceRules("m1", {StoredRule{.cells = {"kept", "", "", "", "", "", "息知|k"}}}));

    httplib::Client client("127.0.0.1", service.port());
    // The request carries the service's key, so each refusal comes from the bound being checked
    // rather than from a missing key.
    client.set_bearer_token_auth(service.accessKey());
    const BadRequest& c = GetParam();
    const httplib::Result reply = std::string_view(c.method) == "POST"
                                    ? client.Post(c.target, c.body, "application/x-www-form-urlencoded")
                                    : client.Get(c.target);
    ASSERT_TRUE(reply) << httplib::to_string(reply.error());
    EXPECT_EQ(reply->status, c.status);
    EXPECT_FALSE(reply->body.empty()) << "a refusal says why";

    // Feedback stays 0 as well, which covers the feedback cases that would otherwise store a row.
    const auto counts = service.store().counts();
    ASSERT_TRUE(counts);
    EXPECT_EQ(counts->rules, 1);
    EXPECT_EQ(counts->feedback, 0);
    EXPECT_EQ(service.store().rulesOf("m1")->at(0).cells[0], "kept");
}

INSTANTIATE_TEST_SUITE_P(
    Bounds, MalformedRequest,
    testing::Values(
        BadRequest{"UploadByGet", "GET", "/corvella/scjk.php?id=m1&jknr=", "", 405},
        BadRequest{"UploadWithoutId", "POST", "/corvella/scjk.php", "jknr=" + rules(1), 400},
        BadRequest{"UploadWithEmptyId", "POST", "/tjxx", "id=&jknr=", 400},
        BadRequest{"UploadWithoutRules", "POST", "/tjxx", "id=m1", 400},
        BadRequest{"IdWithControlCharacter", "POST", "/tjxx", "id=m\n1&jknr=", 400},
        BadRequest{"OverlongId", "POST", "/tjxx", "id=" + std::string(300, 'm') + "&jknr=", 400},
        // Kept as sent, an id with invalid UTF-8 would be stored as another's.
        BadRequest{"IdNotUtf8", "POST", "/tjxx",
                   "id=m\xff"
                   "1&jknr=",
                   400},
        BadRequest{"TooManyRules", "POST", "/tjxx", "id=m1&jknr=" + rules(3), 400},
        BadRequest{"OverlongLine", "POST", "/tjxx", "id=m1&jknr=" + rules(1, 300), 400},
        BadRequest{"OverlongWordList", "POST", "/tjxx", "id=m1&jknr=" + rules(1, 65), 400},
        BadRequest{"OverlargeBody", "POST", "/tjxx", "id=m1&jknr=" + rules(1, 5000), 413},
        BadRequest{"ConversionWithoutLink", "GET", "/zlj?url2=x&pt=1", "", 400},
        BadRequest{"OverlongLink", "GET", "/corvella/zlj.php?url=" + std::string(300, 'u') + "&pt=1", "", 400},
        BadRequest{"FeedbackWithoutText", "GET", "/fk.php?rjm=qmtx&IMEI=x&bbh=1.0", "", 400},
        BadRequest{"EmptyFeedback", "GET", "/fk.php?rjm=qmtx&nr=&IMEI=x&bbh=1.0", "", 400},
        BadRequest{"OverlongFeedback", "GET", "/fk.php?rjm=qmtx&nr=" + std::string(300, 'f'), "", 400},
        BadRequest{"OverlongMachineInFeedback", "GET", "/fk.php?nr=a&IMEI=" + std::string(300, 'i'), "", 400},
        BadRequest{"MachineInFeedbackWithEscape", "GET", "/fk.php?nr=a&IMEI=m%1B1", "", 400},
        BadRequest{"OverlongTarget", "GET", "/hqxsj?x=" + std::string(9000, 'x'), "", 414},
        BadRequest{"UnknownPath", "GET", "/corvella/other.php", "", 404}),
    [](const testing::TestParamInfo<BadRequest>& info) { return std::string(info.param.name); });

// With three requests a minute allowed, the fourth request from the same client gets 429 whatever
// its path. Its feedback is not stored.
TEST(RequestRate, RefusesAClientOverItsShareButNotTheOperatorsEndpoints)
{
    ServiceConfig config;
    config.requestsPerMinute = 3;
    RunningService service(config);
    ASSERT_TRUE(service.running());
    httplib::Client client("127.0.0.1", service.port());
    for (int i = 0; i < 3; ++i) {
        const auto reply = client.Get("/hqxsj");
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->status, 200);
    }
    const auto refused = client.Get("/fk.php?nr=x");
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 429);
    EXPECT_EQ(refused->get_header_value("Retry-After"), "60");
    EXPECT_EQ(service.store().counts()->feedback, 0);

    // This second client connects from the same address, which is already over its share, yet
    // /healthz still answers 200. The limit therefore does not apply to that endpoint.
    httplib::Client operatorClient("127.0.0.1", service.port());
    const auto health = operatorClient.Get("/healthz");
    ASSERT_TRUE(health);
    EXPECT_EQ(health->status, 200);
}

} // namespace
} // namespace tessaro::server::malformed_request_test
