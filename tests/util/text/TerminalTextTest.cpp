#include "util/text/TerminalText.h"

#include <gtest/gtest.h>

namespace tessaro::util::terminal_text_test {
namespace {

using namespace std::string_literals;

// One input with its expected output per LineEnds mode; name becomes the test name suffix, so it
// must be unique and use only letters, digits and underscores.
struct TerminalCase {
    const char* name;
    std::string text;
    std::string oneLine; // LineEnds::Remove
    // Keeps CRLF and LF breaks but not a lone CR, as the LineEnds case shows.
    std::string lines;   // LineEnds::Keep
};

class TerminalTextTest : public testing::TestWithParam<TerminalCase> {};

TEST_P(TerminalTextTest, RemovesControlCharacters)
{
    const TerminalCase& c = GetParam();
    EXPECT_EQ(terminalText(c.text, LineEnds::Remove), c.oneLine);
    EXPECT_EQ(terminalText(c.text, LineEnds::Keep), c.lines);
}

// Only the ESC and BEL bytes of escape sequences go; their printable tails stay as plain text. C1
// controls are matched by their two-byte UTF-8 form, so nearby U+00A0 and U+00BF are untouched.
// Tabs are removed in both modes.
INSTANTIATE_TEST_SUITE_P(
    Cases, TerminalTextTest,
    testing::Values(
        // Writes "owned" into the terminal's clipboard, then clears the screen.
        TerminalCase{"ClipboardAndClearScreen", "苹果\x1b]52;c;b3duZWQ=\x07 15\x1b[2J\x1b[H",
                     "苹果]52;c;b3duZWQ= 15[2J[H", "苹果]52;c;b3duZWQ= 15[2J[H"},
        TerminalCase{"C1ControlsAsUtf8", "a\u009b2Jb\u0085c\u009d", "a2Jbc", "a2Jbc"},
        TerminalCase{"NeighboursOfC1Stay", "~\u00a0\u00bf¥", "~\u00a0\u00bf¥", "~\u00a0\u00bf¥"},
        TerminalCase{"DelAndNul",
                     "a\x7f"
                     "b\0c"s,
                     "abc", "abc"},
        TerminalCase{"LineEnds", "one\r\ntwo\nthree\rfour\r", "onetwothreefour", "one\r\ntwo\nthreefour"},
        TerminalCase{"TabsAndOtherC0",
                     "a\tb\x08\x0b\x0c\x1f"
                     "c",
                     "abc", "abc"},
        // Not UTF-8: left to the terminal, which shows a replacement.
        TerminalCase{"InvalidBytesStay", "a\xC2", "a\xC2", "a\xC2"},
        TerminalCase{"PlainText", "华为 Mate 60 | 4999", "华为 Mate 60 | 4999", "华为 Mate 60 | 4999"}),
    [](const testing::TestParamInfo<TerminalCase>& info) { return std::string(info.param.name); });

TEST(TerminalJsonTest, EscapesDelAndC1InsideStrings)
{
    // As nlohmann-json writes it: C0 escaped, DEL and C1 raw.
    const std::string dumped = "{\"n\":1,\"title\":\"a\\u001b[2J\x7f\u009b\u0080\u00a0z\"}";
    const std::string safe = terminalJson(dumped);
    EXPECT_EQ(safe, R"({"n":1,"title":"a\u001b[2J\u007f\u009b\u0080)"
                    "\u00a0"
                    R"(z"})");
    // terminalJson's output holds nothing terminalText would strip, so a second pass changes
    // nothing.
    EXPECT_EQ(terminalText(safe), safe);
}

} // namespace
} // namespace tessaro::util::terminal_text_test
