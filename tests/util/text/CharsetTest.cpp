/*
 * Tests text-encoding conversions in which UTF-8 is the program's own text. The tests cover round
 * trips through GB18030, repair of invalid UTF-8, UTF-16 with and without a terminator, encoding
 * into Windows code pages, and conversion selected by charset labels. Invalid input becomes U+FFFD
 * while the bytes after it are kept, and an unknown label or target falls back to program text.
 * Converters are also run from several threads at once.
 */
#include "util/text/Charset.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace tessaro::util::charset_test {
namespace {

using namespace std::string_literals;

// The UTF-8 bytes of U+FFFD, the replacement each decoder in these tests emits.
constexpr std::string_view Fffd = "\xEF\xBF\xBD";

struct GbCase {
    const char* name;
    std::string text;
    std::string gb18030;
};

class Gb18030Test : public testing::TestWithParam<GbCase> {};

TEST_P(Gb18030Test, RoundTrips)
{
    const GbCase& c = GetParam();
    // Text and encoding must map onto each other in both directions.
    EXPECT_EQ(toGb18030(c.text), c.gb18030);
    EXPECT_EQ(fromGb18030(c.gb18030), c.text);
    // bytesToText must see that these bytes are not valid UTF-8 and read them as GB18030; the
    // pure-ASCII case does not occur here.
    EXPECT_EQ(bytesToText(c.gb18030), c.text);
}

// The cases cover two-byte characters, a four-byte form inside the BMP and one outside it.
INSTANTIATE_TEST_SUITE_P(
    Cases, Gb18030Test,
    testing::Values(GbCase{"Gb2312", "尿不湿 abc", "\xC4\xF2\xB2\xBB\xCA\xAA abc"},
                    GbCase{"GbkOutsideGb2312", "镕", "\xE9\x46"}, GbCase{"FullWidthBlank", "\xE3\x80\x80", "\xA1\xA1"},
                    GbCase{"FourByteBmp", "¥12",
                           "\x81\x30\x84\x36"
                           "12"},
                    GbCase{"FourByteOutsideBmp", "𠀀", "\x95\x32\x82\x36"}),
    [](const testing::TestParamInfo<GbCase>& info) { return std::string(info.param.name); });

TEST(Gb18030Test, InvalidBytesBecomeReplacementAndKeepTheRest)
{
    // A lead byte followed by ASCII: the ASCII survives.
    EXPECT_EQ(fromGb18030("a\x81 b"), "a"s + std::string(Fffd) + " b");
    // A byte that cannot start a character becomes one replacement, and the "x" after it is kept.
    EXPECT_EQ(fromGb18030("\xFF"
                          "x"),
              std::string(Fffd) + "x");
    // Cut off at the end.
    EXPECT_EQ(fromGb18030("\xC4\xF2\xC4"), "尿"s + std::string(Fffd));
    // Code page 936's euro sign.
    EXPECT_EQ(fromGb18030("\x80"), "€");
}

TEST(Gb18030Test, InvalidUtf8InBecomesReplacementOut)
{
    // The invalid UTF-8 is replaced on the way to GB18030, so the round trip brings back U+FFFD in
    // its place.
    EXPECT_EQ(fromGb18030(toGb18030("a\xC3(")), "a"s + std::string(Fffd) + "(");
}

struct Utf8Case {
    const char* name;
    std::string bytes;
    bool valid;
    std::string sanitized;
};

class Utf8Test : public testing::TestWithParam<Utf8Case> {};

TEST_P(Utf8Test, ValidatesAndSanitizes)
{
    const Utf8Case& c = GetParam();
    // Validation, sanitizing and both UTF-8 readers must agree on each case, and sanitized output
    // must always be valid.
    EXPECT_EQ(isValidUtf8(c.bytes), c.valid);
    EXPECT_EQ(sanitizeUtf8(c.bytes), c.sanitized);
    EXPECT_TRUE(isValidUtf8(sanitizeUtf8(c.bytes)));
    EXPECT_EQ(utf8ToText(c.bytes), c.sanitized);
    EXPECT_EQ(toUtf8Bytes(c.bytes), c.sanitized);
}

// A short name for the replacement bytes, used when building the expected strings.
const std::string F(Fffd);

// A truncated but otherwise valid start, such as "\xE5\xB0" before "x", becomes one replacement.
// Overlong, surrogate and above-maximum sequences become one replacement per byte. Invalid bytes
// are also placed right after ASCII runs of eight and ten bytes.
INSTANTIATE_TEST_SUITE_P(
    Cases, Utf8Test,
    testing::Values(
        Utf8Case{"Ascii", "plain text, long enough for blocks", true, "plain text, long enough for blocks"},
        Utf8Case{"AllLengths", "a¥尿𠀀", true, "a¥尿𠀀"},
        Utf8Case{"LoneContinuation",
                 "a\x80"
                 "b",
                 false, "a" + F + "b"},
        Utf8Case{"Overlong", "\xC0\xAF", false, F + F},
        Utf8Case{"OverlongThreeByte", "\xE0\x80\xAF", false, F + F + F},
        Utf8Case{"Surrogate", "\xED\xA0\x80", false, F + F + F},
        Utf8Case{"AboveMax", "\xF4\x90\x80\x80", false, F + F + F + F},
        Utf8Case{"TruncatedIsOneReplacement",
                 "\xE5\xB0"
                 "x",
                 false, F + "x"},
        Utf8Case{"TruncatedAtEnd", "0123456789\xF0\xA0\x80", false, "0123456789" + F},
        Utf8Case{"GbkBytesAfterAsciiBlock", "12345678\xC4\xF2", false, "12345678" + F + F}),
    [](const testing::TestParamInfo<Utf8Case>& info) { return std::string(info.param.name); });

TEST(BytesToTextTest, ValidUtf8StaysAsItIs)
{
    // Valid as UTF-8 and as GB18030 alike: UTF-8 wins.
    EXPECT_EQ(bytesToText("尿不湿"), "尿不湿");
    // Empty input gives empty text.
    EXPECT_EQ(bytesToText(""), "");
}

TEST(Utf16Test, TerminatorAndSurrogates)
{
    // Each unit is written low byte first, as "A" followed by a zero byte shows. By default two
    // zero bytes of terminator follow; passing true leaves them off. Empty input gives nothing
    // either way.
    EXPECT_EQ(toUtf16("A尿"), "A\0\x3F\x5C\0\0"s);
    EXPECT_EQ(toUtf16("A尿", true), "A\0\x3F\x5C"s);
    EXPECT_EQ(toUtf16(""), "");
    EXPECT_EQ(toUtf16("", true), "");
    // A character outside the BMP becomes two units, four bytes.
    EXPECT_EQ(toUtf16("𠀀", true), "\x40\xD8\x00\xDC"s);
    // A byte that is not UTF-8 becomes the unit for U+FFFD.
    EXPECT_EQ(toUtf16("\xFF", true), "\xFD\xFF"s);

    EXPECT_EQ(fromUtf16(toUtf16("A尿𠀀")), "A尿𠀀");
    // Reading stops at the first zero unit, so "C" is never reached.
    EXPECT_EQ(fromUtf16("A\0B\0\0\0C\0"s), "AB") << "stops at the first zero unit";
    EXPECT_EQ(fromUtf16("\x00\xD8"
                        "A\0"s),
              F + "A")
        << "lone high surrogate";
    EXPECT_EQ(fromUtf16("\x00\xDC"s), F) << "lone low surrogate";
    // A single trailing byte that cannot form a unit becomes one replacement.
    EXPECT_EQ(fromUtf16("A\0B"s), "A" + F) << "odd last byte";
}

struct CodePageCase {
    const char* name;
    int codePage;
    std::string text;
    std::string bytes;
};

class FromUtf16CodePageTest : public testing::TestWithParam<CodePageCase> {};

TEST_P(FromUtf16CodePageTest, EncodesInCodePage)
{
    const CodePageCase& c = GetParam();
    // The UTF-16 form of the text is encoded into the given code page.
    EXPECT_EQ(fromUtf16(toUtf16(c.text), c.codePage), c.bytes);
}

// CodePageGbk and an unknown page both give program text, so "𠀀" survives even though GBK lacks
// it. A character a page cannot hold becomes "?".
INSTANTIATE_TEST_SUITE_P(
    Cases, FromUtf16CodePageTest,
    testing::Values(CodePageCase{"Gbk936GivesProgramText", CodePageGbk, "尿𠀀", "尿𠀀"},
                    CodePageCase{"Utf8", CodePageUtf8, "尿", "\xE5\xB0\xBF"},
                    CodePageCase{"Gb18030", CodePageGb18030, "尿𠀀", "\xC4\xF2\x95\x32\x82\x36"},
                    CodePageCase{"Big5", 950, "中文", "\xA4\xA4\xA4\xE5"},
                    CodePageCase{"ShiftJis", 932, "シ", "\x83\x56"},
                    CodePageCase{"Windows1252", 1252, "é€", "\xE9\x80"},
                    CodePageCase{"NoFormBecomesQuestionMark", 1252, "a尿b", "a?b"},
                    CodePageCase{"UnknownCodePageGivesProgramText", 12345, "尿", "尿"}),
    [](const testing::TestParamInfo<CodePageCase>& info) { return std::string(info.param.name); });

struct ConvertCase {
    const char* name;
    std::string bytes;
    std::string from;
    std::string to; // empty: program text
    std::string expected;
};

class ConvertCharsetTest : public testing::TestWithParam<ConvertCase> {};

TEST_P(ConvertCharsetTest, Converts)
{
    const ConvertCase& c = GetParam();
    // An empty target means program text.
    EXPECT_EQ(convertCharset(c.bytes, c.from, c.to), c.expected);
}

// Labels ignore case and surrounding blanks. GB2312 reads GBK characters, and iso-8859-1 reads as
// windows-1252. Labels outside the common Chinese set, such as koi8-r, still convert. With an
// unknown label the input is taken as UTF-8 if valid and as GBK otherwise. A "//IGNORE" suffix
// makes the label unknown. A GBK target produces GB18030 bytes. A character the target lacks
// becomes "?". An unknown target gives program text.
INSTANTIATE_TEST_SUITE_P(
    Cases, ConvertCharsetTest,
    testing::Values(
        ConvertCase{"Utf8ToProgramText", "尿", "UTF-8", "", "尿"},
        ConvertCase{"Utf8InvalidToProgramText", "a\xFF", "utf8", "", "a" + F},
        ConvertCase{"GbkLabel", "\xC4\xF2", "gbk", "", "尿"},
        ConvertCase{"Gb2312LabelReadsGbkCharacters", "\xE9\x46", "GB2312", "", "镕"},
        ConvertCase{"XGbkLabelWithBlanks", "\xC4\xF2", " x-gbk ", "", "尿"},
        ConvertCase{"Gb18030Label", "\x95\x32\x82\x36", "gb18030", "", "𠀀"},
        ConvertCase{"Big5", "\xA4\xA4\xA4\xE5", "big5", "", "中文"},
        ConvertCase{"Big5Invalid", "\xA4 a", "big5", "", F + " a"},
        ConvertCase{"ShiftJis", "\x83\x56", "Shift_JIS", "", "シ"},
        ConvertCase{"EucKr", "\xC7\xD1", "euc-kr", "", "한"},
        ConvertCase{"Latin1ReadsAsWindows1252", "\xE9\x80", "iso-8859-1", "", "é€"},
        ConvertCase{"Windows1252", "caf\xE9", "windows-1252", "", "café"},
        ConvertCase{"LabelIconvKnows", "\xC1", "koi8-r", "", "а"},
        ConvertCase{"UnknownLabelUtf8", "尿", "x-no-such-charset", "", "尿"},
        ConvertCase{"UnknownLabelGbk", "\xC4\xF2", "x-no-such-charset", "", "尿"},
        ConvertCase{"LabelWithSuffixIsUnknown", "\xC4\xF2", "utf-8//IGNORE", "", "尿"},
        ConvertCase{"ExplicitGbkTargetIsGb18030", "尿𠀀", "UTF-8", "GBK", "\xC4\xF2\x95\x32\x82\x36"},
        ConvertCase{"TargetWithoutForm", "尿x", "UTF-8", "iso-8859-15", "?x"},
        ConvertCase{"Utf16Target", "A", "UTF-8", "UTF-16LE", "A\0"s},
        ConvertCase{"UnknownTargetGivesProgramText", "\xC4\xF2", "gbk", "no-such", "尿"},
        ConvertCase{"Empty", "", "big5", "", ""}),
    [](const testing::TestParamInfo<ConvertCase>& info) { return std::string(info.param.name); });

TEST(ConvertCharsetTest, SkipsOutputBytes)
{
    // The fourth argument drops that many bytes from the front of the output; dropping all of it
    // or more gives empty text.
    EXPECT_EQ(convertCharset("abc", "UTF-8", ProgramText, 1), "bc");
    EXPECT_EQ(convertCharset("abc", "UTF-8", ProgramText, 3), "");
    EXPECT_EQ(convertCharset("abc", "UTF-8", ProgramText, 99), "");
}

TEST(ConvertCharsetTest, ManyLabelsAndThreadsAtOnce)
{
    // Each thread keeps its own converters; more labels than the per-thread
    // cache holds must still convert correctly.
    const std::vector<std::string> labels = {"big5",         "gbk",          "shift_jis",    "euc-kr",
                                             "koi8-r",       "iso-8859-2",   "iso-8859-5",   "iso-8859-7",
                                             "windows-1250", "windows-1251", "windows-1253", "windows-1254",
                                             "windows-1255", "windows-1256", "windows-1257", "windows-1258",
                                             "euc-jp",       "utf-16le",     "cp850"};
    std::vector<std::thread> threads;
    // One counter per thread, so no two threads write the same element.
    std::vector<int> failures(4, 0);
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < 50; ++round) {
                for (const std::string& label : labels) {
                    const std::string bytes = convertCharset("abc 123", "UTF-8", label);
                    // "abc 123" must survive a round trip through each label.
                    if (convertCharset(bytes, label) != "abc 123")
                        ++failures[static_cast<std::size_t>(t)];
                }
                // Each round ends by decoding with big5 again after all the other labels have been
                // used.
                if (convertCharset("\xA4\xA4\xA4\xE5", "big5") != "中文")
                    ++failures[static_cast<std::size_t>(t)];
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(failures, std::vector<int>(4, 0));
}

} // namespace
} // namespace tessaro::util::charset_test
