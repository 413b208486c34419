/*
 * Tests the marker-based cutting helpers: textBetween takes the text between a start marker and
 * the next end marker after it, textLeftOf and textRightOf cut at the first or last marker,
 * splitText breaks text on a separator, and removeBlanks deletes ASCII and ideographic spaces.
 * Cases cover missing, empty and edge markers as well as multi-byte UTF-8 markers and separators.
 */
#include "util/text/TextCutting.h"

#include <gtest/gtest.h>

namespace tessaro::util::text_cutting_test {
namespace {

// startPosition 1 searches from the beginning; 2 is enough to skip the first "<b>" in
// "<b>1</b><b>2</b>", and 50 lies past the text and yields empty.
struct BetweenCase {
    const char* name;
    std::string_view text;
    std::string_view start;
    std::string_view end;
    std::size_t startPosition;
    bool ignoreCase;
    std::string_view expected;
};

class TextBetweenTest : public testing::TestWithParam<BetweenCase> {};

TEST_P(TextBetweenTest, CutsBetweenMarkers)
{
    const BetweenCase& c = GetParam();
    EXPECT_EQ(textBetween(c.text, c.start, c.end, c.startPosition, c.ignoreCase), c.expected);
}

// The end search starts after the start marker, so the same marker found again closes the cut, and
// an end marker lying only before the start counts as missing. In QuoteMarkerInStart, #引号 inside a
// marker matches a double quote, so src=" opens the cut and the next " closes it. An empty start
// marker counts as not found rather than matching at offset zero.
INSTANTIATE_TEST_SUITE_P(
    Cases, TextBetweenTest,
    testing::Values(
        BetweenCase{"SameMarkerTwice", "a<b>c<b>d", "<b>", "<b>", 1, false, "c"},
        BetweenCase{"EndMissing", "a<b>c<b>d", "<b>", "</i>", 1, false, ""},
        BetweenCase{"StartMissing", "a<b>c<b>d", "<i>", "<b>", 1, false, ""},
        BetweenCase{"EndOnlyBeforeStart", "x]y[z", "[", "]", 1, false, ""},
        BetweenCase{"QuoteMarkerInStart", R"(<img src="p.jpg" />)", "src=#引号", "#引号", 1, false, "p.jpg"},
        BetweenCase{"EmptyBetweenAdjacentMarkers", "ab", "a", "b", 1, false, ""},
        BetweenCase{"ChineseMarkers", "价格：¥12.50起，包邮", "¥", "起", 1, false, "12.50"},
        BetweenCase{"StartPositionSkipsEarlierStart", "<b>1</b><b>2</b>", "<b>", "</b>", 2, false, "2"},
        BetweenCase{"StartPositionPastEnd", "<b>1</b>", "<b>", "</b>", 50, false, ""},
        BetweenCase{"CaseMattersByDefault", "<DIV>x</div>", "<div>", "</div>", 1, false, ""},
        BetweenCase{"IgnoreCase", "<DIV>Xy</Div>", "<div>", "</div>", 1, true, "Xy"},
        BetweenCase{"EmptyStartNeverOccurs", "abc", "", "c", 1, false, ""}),
    [](const testing::TestParamInfo<BetweenCase>& info) { return std::string(info.param.name); });

// By default textLeftOf cuts at the first marker and textRightOf at the last; the flag swaps this,
// so "a/b/c" gives "a/b" and "b/c".
TEST(TextLeftRightTest, DefaultsAreOpposite)
{
    EXPECT_EQ(textLeftOf("a/b/c", "/"), "a");
    EXPECT_EQ(textLeftOf("a/b/c", "/", true), "a/b");
    EXPECT_EQ(textRightOf("a/b/c", "/"), "c");
    EXPECT_EQ(textRightOf("a/b/c", "/", true), "b/c");
}

TEST(TextLeftRightTest, MissingMarkerGivesEmptyText)
{
    EXPECT_EQ(textLeftOf("a/b/c", "|"), "");
    EXPECT_EQ(textLeftOf("a/b/c", "|", true), "");
    EXPECT_EQ(textRightOf("a/b/c", "|"), "");
    EXPECT_EQ(textRightOf("a/b/c", "|", true), "");
    // An empty marker counts as missing, not as a match at either end.
    EXPECT_EQ(textLeftOf("abc", ""), "");
    EXPECT_EQ(textRightOf("abc", ""), "");
    // A marker at the very edge gives an empty side, not a miss.
    EXPECT_EQ(textRightOf("uploadEvent('a')uploadEvent", "uploadEvent"), "");
    // Here the last marker is followed by text, which is returned whole, without the marker.
    EXPECT_EQ(textRightOf("x uploadEvent('a','b')", "uploadEvent"), "('a','b')");
}

struct SplitCase {
    const char* name;
    std::string_view text;
    std::string_view separator;
    std::vector<std::string> expected;
};

class SplitTextTest : public testing::TestWithParam<SplitCase> {};

TEST_P(SplitTextTest, Pieces)
{
    EXPECT_EQ(splitText(GetParam().text, GetParam().separator), GetParam().expected);
}

// Adjacent and leading separators give empty pieces, a trailing separator gives none, and empty
// text gives an empty vector rather than one empty piece.
INSTANTIATE_TEST_SUITE_P(
    Cases, SplitTextTest,
    testing::Values(SplitCase{"EmptyPieceBetweenAdjacentSeparators", "xAyAAz", "A", {"x", "y", "", "z"}},
                    SplitCase{"TrailingSeparatorAddsNoPiece", "xAyA", "A", {"x", "y"}},
                    SplitCase{"EmptyTextGivesNoPiece", "", "A", {}},
                    SplitCase{"LeadingSeparatorGivesEmptyFirstPiece", "AxAy", "A", {"", "x", "y"}},
                    SplitCase{"NoSeparator", "xyz", "A", {"xyz"}},
                    SplitCase{"MultiByteSeparator", "<li>a</li><li>b</li>", "<li>", {"", "a</li>", "b</li>"}},
                    SplitCase{"ChineseSeparator", "甲，乙，，丙", "，", {"甲", "乙", "", "丙"}}),
    [](const testing::TestParamInfo<SplitCase>& info) { return std::string(info.param.name); });

TEST(RemoveBlanksTest, RemovesHalfAndFullWidthBlanksOnly)
{
    // E3 80 80 is U+3000, the full-width blank, and it is removed along with ASCII spaces.
    EXPECT_EQ(removeBlanks("尿\xE3\x80\x80不湿"), "尿不湿");
    // Only spaces go; tab, CR and LF stay.
    EXPECT_EQ(removeBlanks(" a b\tc\r\nd "), "ab\tc\r\nd");
    // U+3001 shares its first two bytes with U+3000 and must stay.
    EXPECT_EQ(removeBlanks("a\xE3\x80\x81"
                           "b"),
              "a\xE3\x80\x81"
              "b");
    EXPECT_EQ(removeBlanks(""), "");
}

} // namespace
} // namespace tessaro::util::text_cutting_test
