/*
 * Tests byte-level ASCII helpers: comparison and search that fold only the case of A to Z,
 * classification of single bytes, trimming against a blank set named at the call, and parsing of
 * ports and leading integers. The tables check that non-ASCII bytes pass through untouched, that a
 * UTF-8 character is never split while trimming, and that the integer readers clamp on overflow
 * instead of wrapping.
 */
#include "util/text/AsciiText.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

namespace tessaro::util::ascii_text_test {
namespace {

// The upper bound at which both integer readers clamp.
constexpr std::int64_t Int64Max = std::numeric_limits<std::int64_t>::max();

TEST(AsciiText, ComparesAsciiLettersWithoutCaseAndOtherBytesExactly)
{
    struct Case {
        std::string_view a, b;
        bool equal;
    };
    const Case cases[] = {
        {"Content-Type", "content-type", true},
        {"HTTPS", "https", true},
        {"", "", true},
        {"abc", "abcd", false},
        // "@" and "`" sit next to the letters; they are no case pair of anything.
        {"@", "`", false},
        {"[", "{", false},
        // Non-ASCII bytes compare as they are: no locale folds "É" into "é".
        {"\xC3\x89", "\xC3\xA9", false},
        {"京东", "京东", true},
    };
    for (const Case& c : cases) {
        // Each pair is checked in both orders, so the comparison must be symmetric.
        EXPECT_EQ(equalNoCase(c.a, c.b), c.equal) << c.a << " / " << c.b;
        EXPECT_EQ(equalNoCase(c.b, c.a), c.equal) << c.b << " / " << c.a;
    }
    EXPECT_TRUE(startsWithNoCase("Location: /next", "location:"));
    EXPECT_FALSE(startsWithNoCase("Loc", "location:"));
    // The result is the byte offset of the first match: 2, after "a ".
    EXPECT_EQ(findNoCase("a User-Agent: x", "user-agent:"), 2u);
    // Searching from offset 2 sees only "c".
    EXPECT_EQ(findNoCase("abc", "B", 2), std::string_view::npos);
    // A start past the end (4 in a 3-byte text) gives npos even for an empty needle.
    EXPECT_EQ(findNoCase("abc", "", 4), std::string_view::npos);
    // Only ASCII letters change: "B" becomes "b", while the bytes of "Ä" and the Chinese text stay
    // as they are.
    EXPECT_EQ(lowerAscii("MiXeD 京东 ÄB"), "mixed 京东 Äb");
}

TEST(AsciiText, ClassifiesAsciiBytesOnly)
{
    struct Case {
        char c;
        bool digit, letter, hex;
    };
    // 'g' and 'Z' are letters but not hex digits. '/', ':', '@' and '`' sit just outside the digit
    // and letter ranges and count as none. A byte at or above 0x80 is never classified.
    const Case cases[] = {
        {'0', true, false, true},   {'9', true, false, true},   {'a', false, true, true},
        {'F', false, true, true},   {'g', false, true, false},  {'Z', false, true, false},
        {'/', false, false, false}, {':', false, false, false}, {'@', false, false, false},
        {'`', false, false, false}, {' ', false, false, false}, {'\xB2', false, false, false}, // "²" byte
    };
    for (const Case& c : cases) {
        // Traces the byte under test so that a failure names its case.
        SCOPED_TRACE(std::string(1, c.c));
        EXPECT_EQ(isAsciiDigit(c.c), c.digit);
        EXPECT_EQ(isAsciiLetter(c.c), c.letter);
        EXPECT_EQ(isAsciiAlphanumeric(c.c), c.digit || c.letter);
        EXPECT_EQ(isAsciiHexDigit(c.c), c.hex);
    }
}

TEST(AsciiText, TrimsTheBlankSetNamedAtTheCall)
{
    const std::string ideographic = "\u3000";
    struct Case {
        const char* name;
        std::string text;
        BlankSet blanks;
        std::string trimmed;
    };
    // SpaceAndTab leaves CR and LF alone. AsciiBlanks also takes CR and LF but not form feed or
    // vertical tab. U+3000 counts only in sets that name it, and AsciiWhiteSpaceAndIdeographic
    // adds \f and \v as well. SpaceAndIdeographic stops at a tab.
    const Case cases[] = {
        {"SpaceAndTabKeepsLineEnds", " \tkey = v\r\n", SpaceAndTab, "key = v\r\n"},
        {"AsciiBlanksTakeLineEnds", " \r\n\tvalue \t\r\n", AsciiBlanks, "value"},
        {"AsciiBlanksKeepFormFeed", "\fvalue\v", AsciiBlanks, "\fvalue\v"},
        {"AsciiBlanksKeepIdeographicSpace", ideographic + "值" + ideographic, AsciiBlanks,
         ideographic + "值" + ideographic},
        {"WhiteSpaceAndIdeographicMixed", " \v" + ideographic + "\t价格 59" + ideographic + "\f\n",
         AsciiWhiteSpaceAndIdeographic, "价格 59"},
        {"SpaceAndIdeographicKeepTab", ideographic + " \t编辑框 " + ideographic, SpaceAndIdeographic, "\t编辑框"},
        {"InnerBlanksStay", "  a \u3000 b  ", AsciiWhiteSpaceAndIdeographic, "a \u3000 b"},
        {"OnlyBlanks", " \u3000\u3000 ", AsciiWhiteSpaceAndIdeographic, ""},
        {"Empty", "", AsciiBlanks, ""},
        // The first two bytes of U+3000 alone are no blank: the character stays whole.
        {"PartOfTheIdeographicSpace", "\xE3\x80x", AsciiWhiteSpaceAndIdeographic, "\xE3\x80x"},
        // A character that ends in the same byte as U+3000 is not cut.
        {"SameLastByte", "\xE4\xB8\x80", AsciiWhiteSpaceAndIdeographic, "\xE4\xB8\x80"},
    };
    // Only the two ends are trimmed; blanks between other characters stay.
    for (const Case& c : cases)
        EXPECT_EQ(trim(c.text, c.blanks), c.trimmed) << c.name;
    EXPECT_EQ(trimAscii(" \r\nx\t"), "x");
}

TEST(AsciiText, ParsesPortsFromOneToFiveDigits)
{
    struct Case {
        std::string_view text;
        std::optional<int> port;
    };
    // Ports run from 1 to 65535 with one to five ASCII digits. Leading zeros are allowed within
    // five digits ("08443" gives 8443), but "000080" has six digits and is refused despite its
    // small value. Signs, blanks, a hex prefix and a full-width digit are refused too.
    const Case cases[] = {
        {"1", 1},
        {"80", 80},
        {"08443", 8443},
        {"65535", 65535},
        {"0", std::nullopt},
        {"65536", std::nullopt},
        {"99999", std::nullopt},
        {"000080", std::nullopt},
        {"", std::nullopt},
        {"+80", std::nullopt},
        {"-1", std::nullopt},
        {" 80", std::nullopt},
        {"80 ", std::nullopt},
        {"8o", std::nullopt},
        {"0x50", std::nullopt},
        {"\xEF\xBC\x98", std::nullopt}, // full-width 8
    };
    for (const Case& c : cases)
        EXPECT_EQ(parsePort(c.text), c.port) << '"' << c.text << '"';
}

TEST(AsciiText, ReadsLeadingDigitsAndIntegers)
{
    struct Case {
        std::string_view text;
        std::int64_t digits;
        std::size_t consumed;
        std::int64_t integer;
    };
    // leadingDigits reads unsigned digits and reports how many it consumed, so a sign gives 0 and
    // 0 consumed. leadingInteger also takes a sign. Overflow clamps to Int64Max while all 20
    // digits still count as consumed. A negative overflow clamps to -Int64Max.
    const Case cases[] = {
        {"12小时前", 12, 2, 12},
        {"007", 7, 3, 7},
        {"", 0, 0, 0},
        {"abc", 0, 0, 0},
        {" 5", 0, 0, 0},
        {"-42x", 0, 0, -42},
        {"+7", 0, 0, 7},
        {"-", 0, 0, 0},
        {"9223372036854775807", Int64Max, 19, Int64Max},
        {"9223372036854775808", Int64Max, 19, Int64Max},
        {"99999999999999999999", Int64Max, 20, Int64Max},
        {"-99999999999999999999", 0, 0, -Int64Max},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text));
        // 99 is a sentinel: it must be overwritten even when no digit is read.
        std::size_t consumed = 99;
        EXPECT_EQ(leadingDigits(c.text, &consumed), c.digits);
        EXPECT_EQ(consumed, c.consumed);
        EXPECT_EQ(leadingInteger(c.text), c.integer);
    }
}

} // namespace
} // namespace tessaro::util::ascii_text_test
