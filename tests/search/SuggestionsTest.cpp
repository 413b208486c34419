/*
 * Runs fetchSuggestions against a local test::SuggestionService and checks both sides of the
 * exchange: the exact request target built from a keyword, and the list read out of each kind of
 * reply body. Each test makes a fresh service, parses its baseUrl into a settings::SiteAddress and
 * reads the recorded requests from its server. A parameterised suite gives the service one canned
 * reply per case through answer and compares the lines that come back. Replies that are malformed,
 * empty or wrapped in another callback all give an empty list rather than part of one.
 */
#include "search/Suggestions.h"

#include "support/SuggestionService.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tessaro::search::suggestions_test {
namespace {

settings::SiteAddress addressOf(const std::string& url)
{
    // parse gets "https" as its second argument, and value() is taken unchecked, so every URL used
    // in these tests must parse.
    return settings::SiteAddress::parse(url, "https").value();
}

TEST(SuggestionsTest, RequestIsSentByteForByte)
{
    test::SuggestionService service;
    // Every byte is encoded, digits too; a blank becomes "+".
    fetchSuggestions(addressOf(service.baseUrl()), "奶粉 1段");

    ASSERT_EQ(service.server().requestCount(), 1u);
    const test::RecordedRequest request = service.server().lastRequest();
    EXPECT_EQ(request.method, "GET");
    // The whole target is compared, so the fixed parameters after q are part of what is checked,
    // including callback=jsonp3, the name that replies must wrap their JSON in.
    EXPECT_EQ(request.target, "/sug?code=utf-8&q=%E5%A5%B6%E7%B2%89+%31%E6%AE%B5"
                              "&extras=1&area=c2c&bucketid=atb_search&unid=&_=1691980622681&callback=jsonp3");
}

TEST(SuggestionsTest, EmptyKeywordIsNeverSent)
{
    test::SuggestionService service;
    // An empty keyword returns at once; the zero request count shows the service was never
    // contacted.
    EXPECT_TRUE(fetchSuggestions(addressOf(service.baseUrl()), "").empty());
    EXPECT_EQ(service.server().requestCount(), 0u);
}

TEST(SuggestionsTest, UnreachableServiceGivesNone)
{
    // Port 1 on loopback normally has no listener, so the fetch fails and the function returns an
    // empty list instead of raising an error.
    EXPECT_TRUE(fetchSuggestions(addressOf("http://127.0.0.1:1"), "奶粉").empty());
}

struct ReplyCase {
    const char* name;
    std::string body;
    std::vector<std::string> lines;
};

// Each ReplyCase is a body served for the keyword plus the lines expected back; name becomes the
// test's suffix through the lambda at the end of the instantiation.
class SuggestionReplyTest : public testing::TestWithParam<ReplyCase> {};

TEST_P(SuggestionReplyTest, GivesTheFirstElementOfEachResultArray)
{
    const ReplyCase& c = GetParam();
    test::SuggestionService service;
    service.answer("奶粉", c.body);
    EXPECT_EQ(fetchSuggestions(addressOf(service.baseUrl()), "奶粉"), c.lines);
}

// Blanks around the wrapper and one trailing semicolon are accepted, a foreign callback name or a
// missing closing bracket gives nothing, and the stray \xff byte in InvalidUtf8 comes back as the
// replacement character EF BF BD rather than failing the reply.
INSTANTIATE_TEST_SUITE_P(
    Cases, SuggestionReplyTest,
    testing::Values(
        ReplyCase{"Normal", R"x(jsonp3({"result":[["奶粉1段","123"],["奶粉2段","45"]]}))x", {"奶粉1段", "奶粉2段"}},
        ReplyCase{"TrailingSemicolonAndBlanks", "\n jsonp3({\"result\":[[\"a\",\"1\"]]});\n", {"a"}},
        ReplyCase{"EmptyResult", R"x(jsonp3({"result":[]}))x", {}},
        ReplyCase{"NoResultMember", R"x(jsonp3({"magic":[]}))x", {}},
        // A bracket inside a suggestion does not end the JSON.
        ReplyCase{"ClosingBracketInSuggestion",
                  R"x(jsonp3({"result":[["奶粉(1段)","123"],["奶粉)","45"],["尿不湿","6"]]}))x",
                  {"奶粉(1段)", "奶粉)", "尿不湿"}},
        ReplyCase{"NoWrapper", R"x({"result":[["a","1"]]})x", {}},
        ReplyCase{"OtherCallback", R"x(jsonp4({"result":[["a","1"]]}))x", {}},
        ReplyCase{"NoClosingBracket", R"x(jsonp3({"result":[["a","1"]]})x", {}},
        ReplyCase{"BrokenJson", R"x(jsonp3({"result":[["a","1"]})x", {}},
        ReplyCase{"InvalidUtf8", "jsonp3({\"result\":[[\"a\xff\",\"1\"]]})", {"a\xEF\xBF\xBD"}},
        ReplyCase{"Empty", "", {}}),
    [](const testing::TestParamInfo<ReplyCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace tessaro::search::suggestions_test
