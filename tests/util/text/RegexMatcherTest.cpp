/*
 * Tests a regular-expression matcher that runs a pattern over a whole subject and keeps every
 * match and its groups for later reading and replacement, with matches numbered from 1. By default
 * matching ignores case, treats each line separately, finds all matches and works on UTF-8 whose
 * invalid bytes are first replaced. Extra execute arguments turn these off or enable a quote
 * marker, and setByteMode matches raw bytes. Reads out of range give empty text, runaway
 * backtracking ends without losing earlier matches, and copies share the compiled pattern while
 * matching on their own.
 */
#include "util/text/RegexMatcher.h"

#include "util/text/Charset.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace tessaro::util::regex_matcher_test {
namespace {

using namespace std::string_literals;

// Match numbers start at 1, so the loop runs from 1 through matchCount.
std::vector<std::string> allMatches(const RegexMatcher& matcher)
{
    std::vector<std::string> out;
    for (int i = 1; i <= matcher.matchCount(); ++i)
        out.push_back(matcher.matchText(i));
    return out;
}

TEST(RegexMatcherTest, PriceFromChineseText)
{
    RegexMatcher matcher;
    // "¥" and "起" are not digits, so the match is just "12.50".
    ASSERT_TRUE(matcher.execute("[0-9]{1,}\\.?[0-9]{0,}", "¥12.50起"));
    ASSERT_EQ(matcher.matchCount(), 1);
    EXPECT_EQ(matcher.matchText(1), "12.50");
}

TEST(RegexMatcherTest, GroupsAndUnsetGroups)
{
    RegexMatcher matcher;
    ASSERT_TRUE(matcher.execute("'(.*?)'", "uploadEvent('12','尿不湿','')"));
    // The lazy group takes each quoted field in turn, and the empty '' is a match of its own.
    EXPECT_EQ(allMatches(matcher), (std::vector<std::string>{"'12'", "'尿不湿'", "''"}));
    EXPECT_EQ(matcher.subMatchText(2, 1), "尿不湿");
    // subMatchCount is the number of groups in the pattern, not in any one match.
    EXPECT_EQ(matcher.subMatchCount(), 1);

    ASSERT_TRUE(matcher.execute("(a)|(b)(c)?", "b"));
    // Against "b" the single match sets group 2 only; groups 1 and 3 take no part.
    EXPECT_EQ(matcher.subMatchCount(), 3);
    EXPECT_EQ(matcher.subMatchText(1, 1), "") << "group that took no part";
    EXPECT_EQ(matcher.subMatchText(1, 2), "b");
    EXPECT_EQ(matcher.subMatchText(1, 3), "") << "unset trailing group";
    // Out of range asks give empty text, never a crash.
    EXPECT_EQ(matcher.subMatchText(1, 4), "");
    EXPECT_EQ(matcher.subMatchText(2, 1), "");
    EXPECT_EQ(matcher.subMatchText(0, 1), "");
    EXPECT_EQ(matcher.matchText(0), "");
    EXPECT_EQ(matcher.matchText(-1), "");
}

TEST(RegexMatcherTest, LinkPatternOfTheDealPage)
{
    const std::string region = "<p>领券：<a class=\"x\" href=\"https://q.example/1\" target=\"_blank\">满99减10</a>"
                               "和 <a  href = 'https://q.example/2' >第二张</a></p>";
    RegexMatcher matcher;
    // Spaces around "=" and either quote kind are allowed. For the first link, \S+ first takes the
    // closing quote as well, since a space follows it, then gives it back so that ["'] can match;
    // the group ends up without the quote.
    ASSERT_TRUE(matcher.execute(R"(<a.*? href *= *['"]*(\S+)["'].*?</a>)", region));
    ASSERT_EQ(matcher.matchCount(), 2);
    EXPECT_EQ(matcher.subMatchText(1, 1), "https://q.example/1");
    EXPECT_EQ(matcher.subMatchText(2, 1), "https://q.example/2");
}

TEST(RegexMatcherTest, CaseIsIgnoredUnlessAsked)
{
    RegexMatcher matcher;
    // The upper-case pattern finds lower-case markup because case is ignored by default.
    ASSERT_TRUE(matcher.execute("<META.+?CHARSET=[^\\w]?([-\\w]+)",
                                "<meta http-equiv=x content=\"text/html; charset=gb2312\">"));
    EXPECT_EQ(matcher.subMatchText(1, 1), "gb2312");
    // A third argument of true makes matching case-sensitive, so only the lower-case "abc" is
    // found.
    ASSERT_TRUE(matcher.execute("abc", "ABC abc", true));
    EXPECT_EQ(allMatches(matcher), std::vector<std::string>{"abc"});
}

TEST(RegexMatcherTest, MultiLineAndDot)
{
    RegexMatcher matcher;
    // By default ^ and $ match at each line, and CR LF counts as one break, so "two" is found
    // without its CR.
    ASSERT_TRUE(matcher.execute("^\\w+$", "one\ntwo\r\nthree"));
    EXPECT_EQ(allMatches(matcher), (std::vector<std::string>{"one", "two", "three"}));
    // A fourth argument of false makes ^ and $ match only at the ends of the whole subject, so a
    // text with a line break does not match.
    ASSERT_TRUE(matcher.execute("^\\w+$", "one\ntwo", false, false));
    EXPECT_EQ(matcher.matchCount(), 0);
    // A dot stops at a line break of either kind.
    ASSERT_TRUE(matcher.execute("a.*", "a1\r\na2\nb"));
    EXPECT_EQ(allMatches(matcher), (std::vector<std::string>{"a1", "a2"}));
    // Word characters are ASCII ones; Chinese text is matched by literals or dots.
    ASSERT_TRUE(matcher.execute("\\w+", "尿abc不"));
    EXPECT_EQ(allMatches(matcher), std::vector<std::string>{"abc"});
    // A dot takes a whole character, never one byte of it.
    ASSERT_TRUE(matcher.execute("^.$", "尿"));
    EXPECT_EQ(matcher.matchText(1), "尿");
}

TEST(RegexMatcherTest, GlobalOffKeepsFirstMatchOnly)
{
    RegexMatcher matcher;
    // A fifth argument of false keeps only the first match, and replaceMatches then changes only
    // that match.
    ASSERT_TRUE(matcher.execute("[0-9]+", "10-20-30", false, true, false));
    EXPECT_EQ(allMatches(matcher), std::vector<std::string>{"10"});
    EXPECT_EQ(matcher.replaceMatches("n"), "n-20-30");
}

TEST(RegexMatcherTest, QuoteMarker)
{
    RegexMatcher matcher;
    // A sixth argument of true makes "#引号" in the pattern stand for a double quote; without it the
    // marker is matched literally.
    ASSERT_TRUE(matcher.execute("href=#引号(.*?)#引号", "<a href=\"/p/1\">", false, true, true, true));
    EXPECT_EQ(matcher.subMatchText(1, 1), "/p/1");
    ASSERT_TRUE(matcher.execute("href=#引号(.*?)#引号", "<a href=\"/p/1\">"));
    EXPECT_EQ(matcher.matchCount(), 0) << "without the switch the marker is literal";
}

TEST(RegexMatcherTest, InvalidPatternReturnsFalseAndClearsMatches)
{
    RegexMatcher matcher;
    ASSERT_TRUE(matcher.execute("a", "a"));
    // A pattern that fails to compile drops the earlier matches, yet currentPattern still reports
    // it.
    EXPECT_FALSE(matcher.execute("(unclosed", "a"));
    EXPECT_EQ(matcher.matchCount(), 0);
    EXPECT_EQ(matcher.matchText(1), "");
    EXPECT_EQ(matcher.currentPattern(), "(unclosed");
    EXPECT_FALSE(matcher.execute("a{2,1}", "aa"));
    // A pattern that is not valid UTF-8 is refused.
    EXPECT_FALSE(matcher.execute("\xFF", "a")) << "pattern that is not UTF-8";
}

TEST(RegexMatcherTest, EmptyMatchesAdvanceLikePerl)
{
    RegexMatcher matcher;
    ASSERT_TRUE(matcher.execute("x*", "axxb"));
    // In "axxb" the empty matches fall at offsets 0, 3 and 4, around "xx" at offset 1. After an
    // empty match the search moves on one character.
    EXPECT_EQ(allMatches(matcher), (std::vector<std::string>{"", "xx", "", ""}));
    ASSERT_TRUE(matcher.execute("", "尿a"));
    // The three-byte character counts as one step, giving boundaries before it, after it and at
    // the end.
    EXPECT_EQ(matcher.matchCount(), 3) << "one empty match per character boundary";
    ASSERT_TRUE(matcher.execute("^", "a\r\nb"));
    EXPECT_EQ(matcher.matchCount(), 2) << "CR LF is one line break";
    // A marker goes before each line, and never between CR and LF.
    EXPECT_EQ(matcher.replaceMatches("-"), "-a\r\n-b");
}

TEST(RegexMatcherTest, CatastrophicBacktrackingEndsWithoutAMatch)
{
    RegexMatcher matcher;
    // With 30 a's and a trailing b, the nested quantifier would try an exponential number of
    // splits. A limit ends the run with no match, and execute still returns true.
    ASSERT_TRUE(matcher.execute("(a+)+$", std::string(30, 'a') + "b"));
    EXPECT_EQ(matcher.matchCount(), 0);
    // The object is still usable afterwards.
    ASSERT_TRUE(matcher.execute("(a+)+$", "aaa"));
    EXPECT_EQ(matcher.matchText(1), "aaa");
}

TEST(RegexMatcherTest, LimitsLeaveRoomForAWholePage)
{
    // A repeated group over 300 KB needs deep backtracking state; the limits
    // must not cut such an ordinary run short.
    std::string page;
    // 300,000 bytes of "ab", then a final "c".
    for (int i = 0; i < 150'000; ++i)
        page += "ab";
    page += "c";
    RegexMatcher matcher;
    ASSERT_TRUE(matcher.execute("((?:a|b))*c", page));
    ASSERT_EQ(matcher.matchCount(), 1);
    EXPECT_EQ(matcher.matchText(1).size(), page.size());
    // The group keeps its last repetition, the final "b".
    EXPECT_EQ(matcher.subMatchText(1, 1), "b");
}

TEST(RegexMatcherTest, LimitKeepsEarlierMatches)
{
    // The first two lines match; the third backtracks without end.
    const std::string subject = "aa\naaa\n" + std::string(40, 'a') + "b";
    RegexMatcher matcher;
    ASSERT_TRUE(matcher.execute("^(a+)+$", subject));
    // Matches found before the limit stopped the third line are kept.
    EXPECT_EQ(allMatches(matcher), (std::vector<std::string>{"aa", "aaa"}));
}

TEST(RegexMatcherTest, InvalidUtf8SubjectIsSanitized)
{
    RegexMatcher matcher;
    // "\xFF" and "\xC4" each become U+FFFD before matching, so the group holds two replacements.
    ASSERT_TRUE(matcher.execute("<b>(.*?)</b>", "<b>x\xFF\xC4y</b>"));
    ASSERT_EQ(matcher.matchCount(), 1);
    EXPECT_EQ(matcher.subMatchText(1, 1), "x\xEF\xBF\xBD\xEF\xBF\xBDy");
}

TEST(RegexMatcherTest, ByteModeOverGbkBytes)
{
    // GB18030 bytes and a stray "\xFF", which byte mode must leave as they are.
    const std::string page = "<meta charset=\"gbk\"><title>" + toGb18030("尿不湿") + "</title>\xFF";
    RegexMatcher matcher;
    matcher.setByteMode(true);
    ASSERT_TRUE(matcher.execute("<meta.+?charset=[^\\w]?([-\\w]+)", page));
    EXPECT_EQ(matcher.subMatchText(1, 1), "gbk");
    ASSERT_TRUE(matcher.execute("<title>(.*?)</title>", page));
    EXPECT_EQ(matcher.subMatchText(1, 1), "\xC4\xF2\xB2\xBB\xCA\xAA") << "raw bytes, not sanitized";
    // Each GB byte counts as one dot, so the two bytes fill ".{2}".
    ASSERT_TRUE(matcher.execute("^.{2}$", "\xC4\xF2"));
    EXPECT_EQ(matcher.matchCount(), 1) << "a dot is one byte";
    // A UTF-8 literal in the pattern matches its bytes.
    ASSERT_TRUE(matcher.execute("尿", "x尿"));
    EXPECT_EQ(matcher.matchCount(), 1);
}

TEST(RegexMatcherTest, ReplaceMatches)
{
    RegexMatcher matcher;
    // Before any execute there are no matches, so replaceMatches returns empty text and no pattern
    // is set.
    EXPECT_EQ(matcher.replaceMatches("x"), "");
    EXPECT_EQ(matcher.currentPattern(), "");
    ASSERT_TRUE(matcher.execute("(\\d+)元", "12元和3元"));
    // "$1" inserts the group, "$$" a dollar sign; "$2" names a group the pattern lacks, and the
    // subject comes back unchanged.
    EXPECT_EQ(matcher.replaceMatches("¥$1"), "¥12和¥3");
    EXPECT_EQ(matcher.replaceMatches("$$"), "$和$");
    EXPECT_EQ(matcher.replaceMatches("$2"), "12元和3元") << "unknown group leaves the subject";
    ASSERT_TRUE(matcher.execute("z", "abc"));
    // With no match, replaceMatches returns the subject unchanged.
    EXPECT_EQ(matcher.replaceMatches("y"), "abc");
}

TEST(RegexMatcherTest, CopySharesPatternAndKeepsMatches)
{
    RegexMatcher matcher;
    ASSERT_TRUE(matcher.execute("(\\d)", "a1b2"));
    // The copy keeps both the matches and the pattern of the original.
    RegexMatcher copy(matcher);
    EXPECT_EQ(copy.matchCount(), 2);
    EXPECT_EQ(copy.subMatchText(2, 1), "2");
    EXPECT_EQ(copy.currentPattern(), "(\\d)");
    // Each goes on independently.
    ASSERT_TRUE(copy.execute("(\\d)", "9"));
    EXPECT_EQ(copy.matchCount(), 1);
    EXPECT_EQ(matcher.matchCount(), 2);
    RegexMatcher moved(std::move(copy));
    EXPECT_EQ(moved.matchText(1), "9");
    // Copy assignment takes over the other matcher's matches as well.
    matcher = moved;
    EXPECT_EQ(matcher.matchText(1), "9");
}

TEST(RegexMatcherTest, CopiesRunOnOtherThreads)
{
    // Copies share the compiled pattern; each thread runs its own copy.
    RegexMatcher original;
    // An empty subject only compiles the pattern, which the copies captured in each lambda then
    // share.
    ASSERT_TRUE(original.execute("¥([0-9.]+)", ""));
    std::vector<std::thread> threads;
    std::vector<int> found(4, 0);
    for (std::size_t t = 0; t < found.size(); ++t) {
        threads.emplace_back([&found, t, copy = original]() mutable {
            for (int round = 0; round < 200; ++round) {
                // The second price differs per thread, so results mixed across threads would be
                // counted as misses.
                copy.execute("¥([0-9.]+)", "¥1.5 ¥" + std::to_string(t) + " ¥3");
                if (copy.matchCount() == 3 && copy.subMatchText(2, 1) == std::to_string(t))
                    ++found[t];
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(found, std::vector<int>(4, 200));
}

TEST(RegexMatcherTest, ReusedPatternWithChangedSwitchesRecompiles)
{
    RegexMatcher matcher;
    ASSERT_TRUE(matcher.execute("abc", "ABC"));
    EXPECT_EQ(matcher.matchCount(), 1);
    // The same pattern text with a changed case switch must be compiled again: "ABC" no longer
    // matches.
    ASSERT_TRUE(matcher.execute("abc", "ABC", true));
    EXPECT_EQ(matcher.matchCount(), 0);
    matcher.setByteMode(true);
    ASSERT_TRUE(matcher.execute("^.$", "尿"));
    // In byte mode one dot is one byte, so a three-byte character does not fit "^.$".
    EXPECT_EQ(matcher.matchCount(), 0) << "byte mode compiles afresh";
}

} // namespace
} // namespace tessaro::util::regex_matcher_test
