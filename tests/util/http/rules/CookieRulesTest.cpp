/*
 * Checks the cookie helpers. collectReplyCookies pulls name=value pairs from Set-Cookie lines, and
 * mergeCookies combines caller and reply cookies. The page, data and basic variants apply these
 * rules but differ in when the caller's cookies get merged. Each variant returns replyCookies,
 * which is the merged text after a merge, and cookies, which is the caller text, replaced by the
 * merge only when one happens.
 */
#include "util/http/CookieRules.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace tessaro::util::cookie_rules_test {
namespace {

// Name generator for INSTANTIATE_TEST_SUITE_P, so each case is reported under its name field.
template <typename Case>
std::string caseName(const ::testing::TestParamInfo<Case>& info)
{
    return info.param.name;
}

struct CollectCase {
    std::string name;
    std::string headerBlock;
    // Each kept pair is followed by "; ", the last one included, as in "a=1; b=2; ".
    std::string expected;
};

class CollectReplyCookies : public ::testing::TestWithParam<CollectCase> {};

TEST_P(CollectReplyCookies, KeepsNameAndValueOfEachSetCookieLine)
{
    EXPECT_EQ(collectReplyCookies(GetParam().headerBlock), GetParam().expected);
}

// Only the part of each value before the first ; is kept, with surrounding blanks trimmed; a colon
// inside the value does not end it.
INSTANTIATE_TEST_SUITE_P(
    Cases, CollectReplyCookies,
    ::testing::Values(
        CollectCase{"AttributesDropped", "HTTP/1.1 200 OK\r\nSet-Cookie: lang=zh; path=/; HttpOnly\r\n\r\n",
                    "lang=zh; "},
        CollectCase{"WithoutAttributes", "HTTP/1.1 200 OK\r\nSet-Cookie: a=1\r\n", "a=1; "},
        CollectCase{"SeveralInOrder",
                    "HTTP/1.1 302 Found\r\nSet-Cookie: a=1; path=/\r\nLocation: /x\r\nSet-Cookie:  b=2 \r\n",
                    "a=1; b=2; "},
        CollectCase{"ValueWithColonBlank", "Set-Cookie: v=a: b; path=/", "v=a: b; "},
        // The name must be exactly "Set-Cookie", followed by ": ".
        CollectCase{"NameCaseMatters", "set-cookie: a=1\r\nSET-COOKIE: b=2\r\nX-Set-Cookie: c=3", ""},
        CollectCase{"NoBlankAfterColon", "Set-Cookie:a=1", ""},
        CollectCase{"None", "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\n\r\n", ""}),
    caseName<CollectCase>);

struct MergeCase {
    std::string name;
    std::string cookies;
    std::string replyCookies;
    std::string expected;
};

class MergeCookies : public ::testing::TestWithParam<MergeCase> {};

TEST_P(MergeCookies, MergesAndWritesBack)
{
    // mergeCookies writes its result back into the first argument and also returns it, so both are
    // checked.
    std::string cookies = GetParam().cookies;
    EXPECT_EQ(mergeCookies(cookies, GetParam().replyCookies), GetParam().expected);
    EXPECT_EQ(cookies, GetParam().expected);
}

// Reply cookies come first, then caller cookies whose trimmed name the reply does not use. Names
// compare case-sensitively, a value of deleted drops the name from both sides, and the first
// caller entry of a name wins. Exact repeats collapse, and no trailing separator remains. Example:
// a=1; b=2 with reply b=3; c=deleted gives b=3; a=1.
INSTANTIATE_TEST_SUITE_P(
    Cases, MergeCookies,
    ::testing::Values(
        MergeCase{"ReplyFirstDeletedDropped", "a=1; b=2", "b=3; c=deleted", "b=3; a=1"},
        MergeCase{"TrailingSemicolon", "a=1;", "", "a=1"}, MergeCase{"BothEmpty", "", "", ""},
        MergeCase{"ReplyOnly", "", "x=1", "x=1"},
        MergeCase{"TrimmedAndTrailingSeparator", "  a=1; b=2; ", " c=3 ", "c=3; a=1; b=2"},
        MergeCase{"NamesCompareWithCase", "B=2", "b=3", "b=3; B=2"}, MergeCase{"NameIsTrimmed", "a =1", "a=2", "a=2"},
        MergeCase{"DeletedRemovesCallerCookie", "c=5; d=6", "c=deleted", "d=6"},
        MergeCase{"ItemWithoutEquals", "x; y=1", "x", "x; y=1"},
        MergeCase{"FirstOfCallerNameWins", "a=1; a=2", "", "a=1"},
        MergeCase{"ExactRepeatsRemoved", "", "a=1; a=1; b=2; a=1", "a=1; b=2"},
        MergeCase{"SameNameOtherValueInReplyKept", "", "a=1; a=2", "a=1; a=2"}),
    caseName<MergeCase>);

const std::string Block = "HTTP/1.1 200 OK\r\nSet-Cookie: a=1; path=/\r\nSet-Cookie: b=2\r\n\r\n";

// A merge happens only with non-empty caller cookies and a true flag. Merging b=9; c=3 with a=1;
// b=2 gives a=1; b=2; c=3 in both fields, because the reply's b replaces the caller's.
TEST(PageReplyCookies, MergesOnlyWithNonEmptyCallerCookies)
{
    auto outcome = pageReplyCookies(Block, "", true);
    EXPECT_EQ(outcome.replyCookies, "a=1; b=2");
    EXPECT_EQ(outcome.cookies, "");

    outcome = pageReplyCookies(Block, "b=9; c=3", true);
    EXPECT_EQ(outcome.replyCookies, "a=1; b=2; c=3");
    EXPECT_EQ(outcome.cookies, "a=1; b=2; c=3");

    outcome = pageReplyCookies(Block, "c=3", false);
    EXPECT_EQ(outcome.replyCookies, "a=1; b=2");
    EXPECT_EQ(outcome.cookies, "c=3");
}

// Here the optional decides: any passed text, even an empty one, is merged, while nullopt leaves
// cookies empty.
TEST(DataReplyCookies, MergesWheneverTheCallerPassedCookies)
{
    auto outcome = dataReplyCookies(Block, std::nullopt, true);
    EXPECT_EQ(outcome.replyCookies, "a=1; b=2");
    EXPECT_EQ(outcome.cookies, "");

    // An empty cookie text passed still merges, so it receives the reply's.
    outcome = dataReplyCookies(Block, std::string(), true);
    EXPECT_EQ(outcome.replyCookies, "a=1; b=2");
    EXPECT_EQ(outcome.cookies, "a=1; b=2");

    outcome = dataReplyCookies(Block, std::string("z=1"), false);
    EXPECT_EQ(outcome.replyCookies, "a=1; b=2");
    EXPECT_EQ(outcome.cookies, "z=1");
}

TEST(BasicReplyCookies, DropsTheLastTwoCharactersAndIgnoresOversizedBlocks)
{
    auto outcome = basicReplyCookies(Block, std::nullopt, true);
    EXPECT_EQ(outcome.replyCookies, "a=1; b=2");

    outcome = basicReplyCookies("HTTP/1.1 200 OK\r\n\r\n", std::string(), true);
    EXPECT_EQ(outcome.replyCookies, "");
    EXPECT_EQ(outcome.cookies, "");

    std::string oversized = Block;
    // A pad of BasicHeaderBlockLimit characters makes the block exceed the limit, so no reply
    // cookies are collected.
    oversized.insert(oversized.find("\r\n\r\n"), "\r\nX-Pad: " + std::string(BasicHeaderBlockLimit, 'p'));
    outcome = basicReplyCookies(oversized, std::nullopt, true);
    EXPECT_EQ(outcome.replyCookies, "");

    // The caller's cookies still merge with the empty reply.
    outcome = basicReplyCookies(oversized, std::string("k=1;"), true);
    EXPECT_EQ(outcome.replyCookies, "k=1");
    EXPECT_EQ(outcome.cookies, "k=1");

    std::string atLimit = Block;
    atLimit.insert(atLimit.find("\r\n\r\n"), "\r\nX-Pad: ");
    // Sizes the pad so the whole block is exactly BasicHeaderBlockLimit long; the X-Pad prefix is
    // already counted in size(). A block of that size still parses.
    atLimit.insert(atLimit.find("\r\n\r\n"), std::string(BasicHeaderBlockLimit - atLimit.size(), 'p'));
    ASSERT_EQ(atLimit.size(), BasicHeaderBlockLimit);
    EXPECT_EQ(basicReplyCookies(atLimit, std::nullopt, true).replyCookies, "a=1; b=2");
}

} // namespace
} // namespace tessaro::util::cookie_rules_test
