/*
 * Pins down the header-building rules. The shared helpers are normalizeHeaderNames,
 * splitHeaderLines and methodName, followed by one parameter table each for composePageHeaders,
 * composeDataHeaders and composeBasicHeaders. Page headers come back as one CR LF separated text.
 * Data headers come back as name/value pairs plus the cookie text to keep. Basic headers come back
 * as a text block plus the user agent taken from it. Expected defaults are assembled from the
 * constants at the top of each section.
 */
#include "util/http/HeaderRules.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace tessaro::util::header_rules_test {
namespace {

using ::testing::ElementsAre;
using ::testing::Pair;

// Name generator shared by every parameterised suite here.
template <typename Case>
std::string caseName(const ::testing::TestParamInfo<Case>& info)
{
    return info.param.name;
}

// ---- normalizeHeaderNames -------------------------------------------------

struct NormalizeCase {
    std::string name;
    std::string input;
    std::string expected;
};

class NormalizeHeaderNames : public ::testing::TestWithParam<NormalizeCase> {};

TEST_P(NormalizeHeaderNames, RebuildsNamesAndDropsLinesWithoutColon)
{
    EXPECT_EQ(normalizeHeaderNames(GetParam().input), GetParam().expected);
}

// A part that starts with a digit or a non-ASCII byte keeps that character unchanged, as 1a and ä
// show. Empty and colonless lines are dropped and the rest rejoined by CR LF with no trailing one,
// so a:1, an empty line, "no colon" and b: 2 become A:1 CR LF B: 2.
INSTANTIATE_TEST_SUITE_P(
    Cases, NormalizeHeaderNames,
    ::testing::Values(
        NormalizeCase{"LowerName", "user-agent: x", "User-Agent: x"},
        NormalizeCase{"MixedName", "X-requested-with: y", "X-Requested-With: y"},
        // Only the first letter of each part is raised; the rest of the line,
        // value and later colons included, stays as written.
        NormalizeCase{"ValueUntouched", "content-TYPE: text/html; q=a:b", "Content-TYPE: text/html; q=a:b"},
        NormalizeCase{"DigitAfterDash", "x-1a-b: v", "X-1a-B: v"},
        NormalizeCase{"NonAsciiKept", "ä-name: v", "ä-Name: v"},
        NormalizeCase{"DropsEmptyAndColonlessLines", "a:1\r\n\r\nno colon\r\nb: 2\r\n", "A:1\r\nB: 2"},
        NormalizeCase{"Empty", "", ""}),
    caseName<NormalizeCase>);

TEST(SplitHeaderLines, TrimsNamesAndValuesAndSkipsWhatIsNoHeader)
{
    // Splits at the first colon and trims both sides, so X-C: a: b keeps a: b as its value. Lines
    // that are empty, have no colon or have an empty name are skipped, while an empty value is
    // kept.
    EXPECT_THAT(splitHeaderLines("\r\n x-a :  1 \r\nno colon\r\n: orphan\r\nX-B:\r\nX-C: a: b"),
                ElementsAre(Pair("x-a", "1"), Pair("X-B", ""), Pair("X-C", "a: b")));
    EXPECT_THAT(splitHeaderLines("Single: line"), ElementsAre(Pair("Single", "line")));
}

TEST(MethodName, CodesOutsideTheTableSelectGet)
{
    const std::vector<std::string_view> expected{"GET",     "POST",   "HEAD",  "PUT",
                                                 "OPTIONS", "DELETE", "TRACE", "CONNECT"};
    // Codes 0 to 7 index the method table in order; any other code, negative or too large, selects
    // GET.
    for (int code = 0; code < 8; ++code)
        EXPECT_EQ(methodName(code), expected[static_cast<std::size_t>(code)]) << code;
    for (int code : {-1, 8, 9, 1000})
        EXPECT_EQ(methodName(code), "GET") << code;
}

// ---- fetchPage ------------------------------------------------------------

constexpr const char* PageUa = "User-Agent: Mozilla/5.0 (compatible; MSIE 9.0; Windows NT 6.1; WOW64; Trident/5.0)";
// The page defaults as whole lines. Cases assemble the expected text from them in the emitted
// order: user agent, Accept, Accept-Encoding, Accept-Language, the form type for code 1, then
// Cache-Control.
constexpr const char* PageAccept = "Accept: text/html, application/xhtml+xml, */*";
constexpr const char* PageEncoding = "Accept-Encoding: identity";
constexpr const char* PageLanguage = "Accept-Language: zh-cn";
constexpr const char* FormType = "Content-Type: application/x-www-form-urlencoded";
constexpr const char* PageCache = "Cache-Control: no-cache";

// Joins lines with CR LF and, when asked and given at least one line, adds a final CR LF. This
// matches the two endings composePageHeaders produces: A and B give A CR LF B, or A CR LF B CR LF.
std::string joined(const std::vector<std::string>& lines, bool trailingCrlf)
{
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0)
            text += "\r\n";
        text += lines[i];
    }
    if (trailingCrlf && !lines.empty())
        text += "\r\n";
    return text;
}

struct PageCase {
    std::string name;
    std::string extraHeaders;
    int methodCode;
    // When true, adds each default line the caller did not supply.
    bool completeHeaders;
    // When true, rewrites names as normalizeHeaderNames does, and the text before any cookie line
    // then ends without CR LF.
    bool normalizeNames;
    std::string cookies;
    std::string expected;
};

class ComposePageHeaders : public ::testing::TestWithParam<PageCase> {};

// Connection: keep-alive lines are removed as whole lines wherever they occur, unless the first
// Connection line has another value. Without normalisation, only that exact spelling matches.
TEST_P(ComposePageHeaders, BuildsTheHeaderText)
{
    const auto& c = GetParam();
    // A non-empty cookie text becomes a line after the rest, preceded by CR LF even when the text
    // already ends in one. It stays as written when it starts with cookie:, otherwise Cookie: is
    // put before it. A caller Cookie line in any case wins, and the cookie text is dropped.
    EXPECT_EQ(composePageHeaders(c.extraHeaders, c.methodCode, c.completeHeaders, c.normalizeNames, c.cookies),
              c.expected);
}

// Caller lines come first, then each default whose name the caller lacks, matched in any case.
// With completeHeaders false nothing is added, not even the form type for code 1, and a code
// outside the table adds no Content-Type.
INSTANTIATE_TEST_SUITE_P(
    Cases, ComposePageHeaders,
    ::testing::Values(
        // Normalisation joins the lines without a final CR LF.
        PageCase{"Defaults", "", 0, true, true, "",
                 joined({PageUa, PageAccept, PageEncoding, PageLanguage, PageCache}, false)},
        PageCase{"DefaultsUnnormalisedEndWithCrlf", "", 0, true, false, "",
                 joined({PageUa, PageAccept, PageEncoding, PageLanguage, PageCache}, true)},
        PageCase{"CallerUserAgentAnyCase", "user-agent: X", 0, true, true, "",
                 joined({"User-Agent: X", PageAccept, PageEncoding, PageLanguage, PageCache}, false)},
        // The keys carry a blank after the colon: "user-agent:X" is not found.
        PageCase{"KeyNeedsTheBlank", "user-agent:X", 0, true, false, "",
                 joined({"user-agent:X", PageUa, PageAccept, PageEncoding, PageLanguage, PageCache}, true)},
        PageCase{"PostAddsContentType", "", 1, true, true, "",
                 joined({PageUa, PageAccept, PageEncoding, PageLanguage, FormType, PageCache}, false)},
        PageCase{"PostKeepsCallerContentType", "content-type:text/plain", 1, true, true, "",
                 joined({"Content-Type:text/plain", PageUa, PageAccept, PageEncoding, PageLanguage, PageCache},
                        false)},
        PageCase{"MethodOutsideTableNoContentType", "", 9, true, true, "",
                 joined({PageUa, PageAccept, PageEncoding, PageLanguage, PageCache}, false)},
        PageCase{"NothingAdded", "X-A: 1", 1, false, false, "", "X-A: 1\r\n"},
        PageCase{"NothingAtAll", "", 0, false, false, "", ""},
        PageCase{"KeepAliveRemoved", "Connection: keep-alive\r\nX-A: 1", 0, false, false, "", "X-A: 1\r\n"},
        PageCase{"KeepAliveRemovedAfterNormalising", "connection: keep-alive\r\nX-A: 1", 0, true, true, "",
                 joined({"X-A: 1", PageUa, PageAccept, PageEncoding, PageLanguage, PageCache}, false)},
        // Case matters: without normalisation a lower-case line stays.
        PageCase{"LowerCaseKeepAliveStays", "connection: keep-alive\r\nX-A: 1", 0, false, false, "",
                 "connection: keep-alive\r\nX-A: 1\r\n"},
        PageCase{"FirstConnectionLineDecides", "Connection: close\r\nConnection: keep-alive\r\nX-A: 1", 0, false,
                 false, "", "Connection: close\r\nConnection: keep-alive\r\nX-A: 1\r\n"},
        PageCase{"EveryKeepAliveLineGoes", "Connection: keep-alive\r\nX-A: 1\r\nConnection: keep-alive\r\nX-B: 2", 0,
                 false, false, "", "X-A: 1\r\nX-B: 2\r\n"},
        // Only whole lines go: the end of Proxy-Connection is not cut off.
        PageCase{"ProxyConnectionUntouched", "Connection: keep-alive\r\nProxy-Connection: keep-alive\r\nX-A: 1", 0,
                 false, false, "", "Proxy-Connection: keep-alive\r\nX-A: 1\r\n"},
        PageCase{"CookieAfterNormalised", "X-A: 1", 0, false, true, "a=1; b=2", "X-A: 1\r\nCookie: a=1; b=2\r\n"},
        PageCase{"CookieAfterCrlfEndedText", "X-A: 1", 0, false, false, "a=1", "X-A: 1\r\n\r\nCookie: a=1\r\n"},
        PageCase{"CookieTextNamesItself", "", 0, false, false, "cookie: a=1", "\r\ncookie: a=1\r\n"},
        PageCase{"CallerCookieLineWins", "COOKIE: z=9", 0, false, false, "a=1", "COOKIE: z=9\r\n"}),
    caseName<PageCase>);

// ---- fetchData ------------------------------------------------------------

constexpr const char* Url = "http://example.test/a?b=1";

struct DataCase {
    std::string name;
    std::string extraHeaders;
    int methodCode;
    bool completeHeaders;
    bool normalizeNames;
    // nullopt means no cookies were passed, which the rules treat differently from an empty text.
    std::optional<std::string> cookies;
    std::vector<HeaderLine> expectedLines;
    // The cookie text handed back, with markers removed and its leading blank kept, as " a=1;
    // b=2".
    std::optional<std::string> expectedCookies;
};

class ComposeDataHeaders : public ::testing::TestWithParam<DataCase> {};

TEST_P(ComposeDataHeaders, BuildsTheHeaderLines)
{
    const auto& c = GetParam();
    // Takes the request URL because the default Referer line carries it.
    const auto headers =
        composeDataHeaders(c.extraHeaders, Url, c.methodCode, c.completeHeaders, c.normalizeNames, c.cookies);
    EXPECT_EQ(headers.lines, c.expectedLines);
    EXPECT_EQ(headers.cookies, c.expectedCookies);
}

// The default pairs in emitted order after the caller's lines; the form type is added only for
// code 1.
const HeaderLine DataAccept{"Accept", "*/*"};
const HeaderLine DataReferer{"Referer", Url};
const HeaderLine DataLanguage{"Accept-Language", "zh-cn"};
const HeaderLine DataUa{"User-Agent", "Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1)"};
const HeaderLine DataForm{"Content-Type", "application/x-www-form-urlencoded"};

// Unlike the page rules, accept:text/html without a blank still matches, and the caller's spelling
// is kept. Connection: keep-alive is skipped, but other Connection values are sent. Any passed
// cookie text, even empty, puts a Cookie pair first, with every cookie: marker removed in any case
// and the value trimmed. A caller cookie line supplies that value instead, while the returned
// cookies stay as passed.
INSTANTIATE_TEST_SUITE_P(
    Cases, ComposeDataHeaders,
    ::testing::Values(
        DataCase{"Defaults",
                 "",
                 0,
                 true,
                 true,
                 std::nullopt,
                 {DataAccept, DataReferer, DataLanguage, DataUa},
                 std::nullopt},
        DataCase{"PostAddsContentType",
                 "",
                 1,
                 true,
                 false,
                 std::nullopt,
                 {DataAccept, DataReferer, DataLanguage, DataUa, DataForm},
                 std::nullopt},
        DataCase{"CallerLinesAnyCase",
                 "accept:text/html\r\nuser-agent: X",
                 0,
                 true,
                 false,
                 std::nullopt,
                 {{"accept", "text/html"}, {"user-agent", "X"}, DataReferer, DataLanguage},
                 std::nullopt},
        DataCase{"NormalisedNames",
                 "x-requested-with: y",
                 0,
                 false,
                 true,
                 std::nullopt,
                 {{"X-Requested-With", "y"}},
                 std::nullopt},
        DataCase{"OneLineWithoutCrlf", " X-A :  1 ", 0, false, false, std::nullopt, {{"X-A", "1"}}, std::nullopt},
        DataCase{"KeepAliveSkipped",
                 "Connection: keep-alive\r\nX-A: 1",
                 0,
                 false,
                 false,
                 std::nullopt,
                 {{"X-A", "1"}},
                 std::nullopt},
        DataCase{"OtherConnectionSent",
                 "Connection: close",
                 0,
                 false,
                 false,
                 std::nullopt,
                 {{"Connection", "close"}},
                 std::nullopt},
        // An empty cookie text passed is still set: an empty Cookie header.
        DataCase{"EmptyCookiesSet", "", 0, false, false, std::string(), {{"Cookie", ""}}, std::string()},
        DataCase{"CookieMarkersRemoved",
                 "X-A: 1",
                 0,
                 false,
                 false,
                 std::string("cookie: a=1; COOKIE:b=2"),
                 {{"Cookie", "a=1; b=2"}, {"X-A", "1"}},
                 std::string(" a=1; b=2")},
        DataCase{"CallerCookieLineReplaces",
                 "cookie: z=9",
                 0,
                 false,
                 false,
                 std::string("a=1"),
                 {{"Cookie", "z=9"}},
                 std::string("a=1")}),
    caseName<DataCase>);

// ---- fetchBasic -----------------------------------------------------------

constexpr const char* BasicUa = "Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1)";
// The basic defaults after Accept; the default block has no User-Agent line because the agent is
// returned separately.
const std::string BasicTail = "\r\nReferer: " + std::string(Url) + "\r\nAccept-Language: zh-cn";

struct BasicCase {
    std::string name;
    std::string extraHeaders;
    int methodCode;
    bool completeHeaders;
    bool normalizeNames;
    std::optional<std::string> cookies;
    // The agent returned apart from the block: the caller's value, trimmed, or else the default.
    std::string expectedUserAgent;
    std::string expectedText;
};

class ComposeBasicHeaders : public ::testing::TestWithParam<BasicCase> {};

TEST_P(ComposeBasicHeaders, BuildsUserAgentAndBlock)
{
    const auto& c = GetParam();
    const auto headers =
        composeBasicHeaders(c.extraHeaders, Url, c.methodCode, c.completeHeaders, c.normalizeNames, c.cookies);
    EXPECT_EQ(headers.userAgent, c.expectedUserAgent);
    EXPECT_EQ(headers.headerText, c.expectedText);
}

// The block has no trailing CR LF. A caller User-Agent line in any case supplies the agent
// wherever it stands and stays in the block. ACCEPT in capitals still suppresses the default
// Accept. A cookie text is appended after CR LF, with Cookie: put before it unless it already
// starts with that marker. An empty cookie text adds nothing, unlike the data rules.
INSTANTIATE_TEST_SUITE_P(
    Cases, ComposeBasicHeaders,
    ::testing::Values(
        BasicCase{"Defaults", "", 0, true, true, std::nullopt, BasicUa, "Accept: */*" + BasicTail},
        BasicCase{"NothingAdded", "", 1, false, true, std::nullopt, BasicUa, ""},
        BasicCase{"PostAddsContentType", "", 1, true, true, std::nullopt, BasicUa,
                  "Accept: */*" + BasicTail + "\r\nContent-Type: application/x-www-form-urlencoded"},
        BasicCase{"UserAgentStaysInBlock", "user-agent: X", 0, true, true, std::nullopt, "X",
                  "User-Agent: X\r\nAccept: */*" + BasicTail},
        BasicCase{"UserAgentOtherCase", "user-agent:  X ", 0, false, false, std::nullopt, "X", "user-agent:  X "},
        // The value of the User-Agent line alone, not the rest of the block.
        BasicCase{"UserAgentNotFirstLine", "Accept: a\r\nuser-agent: X\r\nX-B: 1", 0, false, false, std::nullopt, "X",
                  "Accept: a\r\nuser-agent: X\r\nX-B: 1"},
        BasicCase{"CallerAcceptKept", "ACCEPT: a", 0, true, false, std::nullopt, BasicUa, "ACCEPT: a" + BasicTail},
        BasicCase{"CookieAppended", "X-A: 1", 0, false, false, std::string("a=1"), BasicUa, "X-A: 1\r\nCookie: a=1"},
        BasicCase{"CookieTextNamesItself", "", 0, false, false, std::string("Cookie: a=1"), BasicUa,
                  "\r\nCookie: a=1"},
        // Case matters here: "cookie:" does not count as the marker.
        BasicCase{"CookieMarkerCaseMatters", "", 0, false, false, std::string("cookie: a=1"), BasicUa,
                  "\r\nCookie: cookie: a=1"},
        BasicCase{"EmptyCookiesNothing", "", 0, false, false, std::string(), BasicUa, ""}),
    caseName<BasicCase>);

} // namespace
} // namespace tessaro::util::header_rules_test
