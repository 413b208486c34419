/*
 * Checks the rules applied to an HTTP reply: reading the status text and redirect target from a
 * raw header block, finding the charset a page declares in a meta tag, and turning a page body
 * into program text from that charset. Status text is what follows the protocol token on the first
 * line. The redirect target comes from the last line that starts with a Location name in any case,
 * followed by a colon and a blank. The borrowing and the taking decode calls must give the same
 * text for every page.
 */
#include "util/http/ReplyRules.h"

#include <gtest/gtest.h>

#include <string>

namespace tessaro::util::reply_rules_test {
namespace {

// Gives each parameterised case its own name field as its test name, so every case struct here
// needs a name that is a valid test identifier.
template <typename Case>
std::string caseName(const ::testing::TestParamInfo<Case>& info)
{
    return info.param.name;
}

struct HeaderCase {
    std::string name;
    std::string headerBlock;
    std::string statusText;
    std::string redirectTarget;
};

class ReplyHeaderBlock : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(ReplyHeaderBlock, GivesStatusTextAndRedirectTarget)
{
    EXPECT_EQ(statusTextOf(GetParam().headerBlock), GetParam().statusText);
    EXPECT_EQ(redirectTargetOf(GetParam().headerBlock), GetParam().redirectTarget);
}

// The header block may lack its closing blank line, and the last line may carry no line ending; a
// block of just "HTTP/1.1", with no status code, yields no status text at all.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReplyHeaderBlock,
    ::testing::Values(
        HeaderCase{"Ok", "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\n\r\n", "200 OK", ""},
        HeaderCase{"Redirect", "HTTP/1.1 302 Found\r\nlocation: /next\r\nX: y\r\n\r\n", "302 Found", "/next"},
        HeaderCase{"LocationAsLastLine", "HTTP/1.1 301 Moved Permanently\r\nLOCATION: http://h/a?B=1",
                   "301 Moved Permanently", "http://h/a?B=1"},
        HeaderCase{"LastLocationCounts", "HTTP/1.1 302 Found\r\nLocation: /a\r\nLocation: /b\r\n", "302 Found", "/b"},
        // Only a line that begins with "Location: ", blank included.
        HeaderCase{"LocationNeedsBlank", "HTTP/1.1 302 Found\r\nLocation:/a\r\nX-Location: /b\r\n", "302 Found", ""},
        HeaderCase{"NoReasonPhrase", "HTTP/1.1 204", "204", ""}, HeaderCase{"TooShort", "HTTP/1.1", "", ""},
        HeaderCase{"Empty", "", "", ""}),
    caseName<HeaderCase>);

struct CharsetCase {
    std::string name;
    std::string body;
    std::string charset;
};

class DeclaredCharset : public ::testing::TestWithParam<CharsetCase> {};

TEST_P(DeclaredCharset, FindsTheMetaCharsetInTheFirst1024Bytes)
{
    EXPECT_EQ(declaredCharset(GetParam().body), GetParam().charset);
}

// Leading spaces that push a meta tag toward the edge of the 1024-byte search window.
std::string padded(std::size_t n)
{
    return std::string(n, ' ');
}

// Worked window edge: "<meta charset=" is 14 bytes, so after 1000 spaces the whole tag ends at
// byte 1019 and is found. After 1008 spaces the label starts at byte 1022, leaving only two of its
// bytes inside. After 1010 it starts at 1024, just outside. A tag broken across lines is not
// found.
INSTANTIATE_TEST_SUITE_P(
    Cases, DeclaredCharset,
    ::testing::Values(CharsetCase{"Html5", "<html><head><meta charset=\"utf-8\"></head>", "utf-8"},
                      CharsetCase{"HttpEquivUpperCase",
                                  "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; CHARSET=GBK\">", "GBK"},
                      CharsetCase{"Unquoted", "<meta charset=gb2312 />", "gb2312"},
                      // The search runs on raw bytes: GBK bytes before the tag do no harm.
                      CharsetCase{"AfterGbkBytes", "<title>\xD6\xD0\xCE\xC4</title><meta charset=\"gbk\">", "gbk"},
                      CharsetCase{"None", "<html><head><title>x</title></head>", ""},
                      CharsetCase{"TagAcrossLines", "<meta\ncharset=utf-8>", ""},
                      CharsetCase{"InsideWindow", padded(1000) + "<meta charset=big5>", "big5"},
                      // Only the first 1024 bytes count, even when they end inside the label.
                      CharsetCase{"LabelCutAtWindow", padded(1008) + "<meta charset=big5>", "bi"},
                      CharsetCase{"LabelBeyondWindow", padded(1010) + "<meta charset=big5>", ""},
                      CharsetCase{"BeyondWindow", padded(1024) + "<meta charset=utf-8>", ""}),
    caseName<CharsetCase>);

// One decoding case: the page's text as bytes in the named charset, and the program text expected
// once decoded.
struct DecodeCase {
    std::string name;
    std::string charset;  // empty: the page declares none
    std::string bodyText; // bytes of the page's text in that charset
    std::string expected; // program text
};

class DecodePageBody : public ::testing::TestWithParam<DecodeCase> {};

// Wraps text in a full page whose head declares the charset in an http-equiv meta tag, or holds
// only a title when none is given. The wrapper is plain ASCII, so it must come through decoding
// unchanged, and the input and expected pages can share it.
std::string page(const std::string& charset, const std::string& text)
{
    std::string head =
        charset.empty()
            ? "<head><title>t</title></head>"
            : "<head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=" + charset + "\"></head>";
    return "<html>" + head + "<body>" + text + "</body></html>";
}

TEST_P(DecodePageBody, DecodesFromTheDeclaredCharset)
{
    const auto& c = GetParam();
    // decodePageBody works on a borrowed body and takePageText on one handed over, so both routes
    // are checked against the same expectation.
    EXPECT_EQ(decodePageBody(page(c.charset, c.bodyText)), page(c.charset, c.expected));
    // Taking the body (moved when no conversion is needed) gives the same text.
    EXPECT_EQ(takePageText(page(c.charset, c.bodyText)), page(c.charset, c.expected));
}

// With no declared charset or an unknown label, bytes that are valid UTF-8 are read as UTF-8 and
// other bytes as GBK. Pages labelled GB2312 or x-gbk are decoded broadly enough to accept
// characters found only in GBK.
INSTANTIATE_TEST_SUITE_P(
    Cases, DecodePageBody,
    ::testing::Values(DecodeCase{"Utf8", "utf-8", "\xE4\xB8\xAD\xE6\x96\x87", "中文"},
                      DecodeCase{"Utf8WithABrokenSequence", "UTF-8", "a\xE4\xB8z", "a\xEF\xBF\xBDz"},
                      DecodeCase{"Gbk", "gbk", "\xD6\xD0\xCE\xC4", "中文"},
                      // 镕 and 堃 are not in GB2312; pages that declare it carry them anyway.
                      DecodeCase{"Gb2312WithGbkOnlyCharacters", "GB2312", "\xE9\x46\x88\xD2", "镕堃"},
                      DecodeCase{"XGbk", "x-gbk", "\xE9\x46", "镕"},
                      DecodeCase{"Gb18030FourByte", "gb18030", "\x94\x39\xFC\x36\xA2\xE3", "😀€"},
                      DecodeCase{"Big5", "big5", "\xA4\xA4\xA4\xE5", "中文"},
                      DecodeCase{"NoneValidUtf8", "", "\xE4\xB8\xAD\xE6\x96\x87", "中文"},
                      DecodeCase{"NoneGbkBytes", "", "\xD6\xD0\xCE\xC4", "中文"},
                      DecodeCase{"UnknownLabelGbkBytes", "x-no-such-charset", "\xE9\x46", "镕"},
                      DecodeCase{"UnknownLabelUtf8", "x-no-such-charset", "\xE9\x95\x95", "镕"}),
    caseName<DecodeCase>);

} // namespace
} // namespace tessaro::util::reply_rules_test
