/*
 * Tests URL coding: urlEncode converts text to UTF-8 or GB18030 bytes before escaping them,
 * percentEncodeBytes escapes raw bytes, and urlDecodeBytes undoes escapes and '+' with no
 * character-set step. urlDecode reads the decoded bytes as UTF-8 when they are valid UTF-8, and as
 * GB18030 otherwise.
 */
#include "util/text/UrlCoding.h"

#include <gtest/gtest.h>

namespace tessaro::util::url_coding_test {
namespace {

using namespace std::string_literals;

// keepUnreserved leaves letters, digits and - _ . ' ( ) * literal but still escapes ~ and !;
// asUtf8 chooses UTF-8 over GB18030 bytes.
struct EncodeCase {
    const char* name;
    std::string text;
    bool keepUnreserved;
    bool asUtf8;
    std::string expected;
};

class UrlEncodeTest : public testing::TestWithParam<EncodeCase> {};

TEST_P(UrlEncodeTest, Encodes)
{
    const EncodeCase& c = GetParam();
    EXPECT_EQ(urlEncode(c.text, c.keepUnreserved, c.asUtf8), c.expected);
}

// A blank becomes '+' whether or not keepUnreserved is set. In Gb18030FourByteForm the second and
// fourth bytes are ASCII digits, which keepUnreserved leaves literal, giving %952%826. Zero bytes
// are dropped, and an invalid UTF-8 byte becomes U+FFFD before encoding.
INSTANTIATE_TEST_SUITE_P(
    Cases, UrlEncodeTest,
    testing::Values(EncodeCase{"EveryByteButBlankWithoutKeep", "a b", false, true, "%61+%62"},
                    EncodeCase{"KeepUnreservedButTilde", "a-b_c.d~", true, true, "a-b_c.d%7E"},
                    EncodeCase{"KeepApostropheBracketsAsterisk", "'()*!", true, true, "'()*%21"},
                    EncodeCase{"BlankIsPlusWithKeep", "x y", true, true, "x+y"},
                    EncodeCase{"Utf8Form", "尿", false, true, "%E5%B0%BF"},
                    EncodeCase{"Gb18030Form", "尿", false, false, "%C4%F2"},
                    EncodeCase{"Gb18030FourByteForm", "𠀀", true, false, "%952%826"},
                    EncodeCase{"ZeroByteDropped", "a\0b"s, true, true, "ab"},
                    EncodeCase{"InvalidUtf8BecomesReplacement", "a\xFF", true, true, "a%EF%BF%BD"},
                    EncodeCase{"Empty", "", false, true, ""}),
    [](const testing::TestParamInfo<EncodeCase>& info) { return std::string(info.param.name); });

TEST(PercentEncodeBytesTest, EncodesEveryByteValueAsUpperCaseHex)
{
    std::string all;
    for (int b = 1; b < 256; ++b)
        all += static_cast<char>(b);
    // With false, not even letters stay literal, so every byte except the blank is escaped.
    const std::string encoded = percentEncodeBytes(all, false);
    std::string expected;
    char buffer[4];
    for (int b = 1; b < 256; ++b) {
        if (b == ' ') {
            expected += '+';
        } else {
            // Builds '%' and two upper-case hex digits, e.g. byte 10 gives %0A; the four-byte
            // buffer fits those three characters and the terminator.
            std::snprintf(buffer, sizeof buffer, "%%%02X", b);
            expected += buffer;
        }
    }
    EXPECT_EQ(encoded, expected);
}

struct DecodeCase {
    const char* name;
    std::string text;
    std::string expected;
};

class UrlDecodeBytesTest : public testing::TestWithParam<DecodeCase> {};

TEST_P(UrlDecodeBytesTest, Decodes)
{
    EXPECT_EQ(urlDecodeBytes(GetParam().text), GetParam().expected);
}

// An escape needs '%' and two hex digits of either case. Anything shorter is copied as is and
// scanning resumes at the next character, so "%7%41" keeps "%7" and decodes %41 to 'A'. Zero
// bytes, raw or decoded, are dropped rather than ending the result.
INSTANTIATE_TEST_SUITE_P(
    Cases, UrlDecodeBytesTest,
    testing::Values(DecodeCase{"EscapesPlusAndBadEscape", "a%2Fb+c%zz", "a/b c%zz"},
                    DecodeCase{"OneHexDigitIsNoEscape", "%7zA", "%7zA"},
                    DecodeCase{"CutEscapeAtEndStays", "a%E", "a%E"}, DecodeCase{"PercentAtEnd", "a%", "a%"},
                    DecodeCase{"LowerCaseHex", "%e5%b0%bf", "\xE5\xB0\xBF"},
                    DecodeCase{"IncompleteEscapeBeforeAnEscape", "%7%41", "%7A"},
                    DecodeCase{"ZeroByteIsDroppedNotAnEnd", "ab\0cd"s, "abcd"},
                    DecodeCase{"DecodedZeroByteIsDroppedNotAnEnd", "ab%00cd", "abcd"}, DecodeCase{"Empty", "", ""}),
    [](const testing::TestParamInfo<DecodeCase>& info) { return std::string(info.param.name); });

TEST(UrlDecodeTest, TakesUtf8WhenValidElseGb18030)
{
    EXPECT_EQ(urlDecode("%E5%B0%BF%E4%B8%8D%E6%B9%BF"), "尿不湿");
    // C4 F2 is not valid UTF-8, so urlDecode falls back to GB18030, and '+' still decodes to a
    // blank.
    EXPECT_EQ(urlDecode("%C4%F2+x"), "尿 x");
    // The GB18030 round trip, with a four-byte character, also fails the UTF-8 check and decodes
    // back to the same text.
    EXPECT_EQ(urlDecode(urlEncode("𠀀镕", true, false)), "𠀀镕");
}

} // namespace
} // namespace tessaro::util::url_coding_test
