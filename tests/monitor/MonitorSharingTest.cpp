// Rules shared as text through the clipboard: copy, copy all and paste.
#include "controls/MainWindowControls.h"
#include "monitor/MonitorLine.h"
#include "monitor/MonitorList.h"
#include "monitor/MonitorSharing.h"

#include "controls/HeadlessControlState.h"
#include "controls/HeadlessUiDispatcher.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace tessaro::monitor::monitor_sharing_test {
namespace {

using Box = controls::HeadlessUiDispatcher::MessageBoxRecord;

// Builds a rule whose exclude words, prices, sites and shops are fixed, so cases differ only in
// number, words, push target and tick. The sites cell starts with a space and the max price is
// empty, and both must survive a copy and paste unchanged.
MonitorEntry rule(std::string number, std::string words, std::string pushTarget, bool active = true,
                  std::string excludeWords = "旧 二手")
{
    MonitorEntry entry;
    entry.number = std::move(number);
    entry.words = std::move(words);
    entry.excludeWords = std::move(excludeWords);
    entry.minPrice = "10";
    entry.maxPrice = "";
    entry.sites = " 白菜哦 没得比";
    entry.shops = "淘宝 京东";
    entry.pushTarget = std::move(pushTarget);
    entry.active = active;
    return entry;
}

// The one box that every successful copy must show; the headless dispatcher records the answer Ok.
const Box CopiedBox{"您可以粘贴发送给好友帮你挂机监控了", "已复制到剪辑版", controls::MessageBoxButtons::Ok,
                    controls::MessageBoxAnswer::Ok};
// Every paste through the helper below expects exactly this box, even when the clipboard is empty
// or all its lines are skipped.
const Box PastedBox{"执行完毕", "", controls::MessageBoxButtons::Ok, controls::MessageBoxAnswer::Ok};

class MonitorSharingTest : public testing::Test {
protected:
    // Clears the list first so that a parameterised case starts from its own rows alone. Rows go
    // in through toRow, the form that monitorEntries reads back.
    void setRules(controls::ControlState& state, const std::vector<MonitorEntry>& entries)
    {
        state.clearRows(controls::MonitorReportList);
        for (const MonitorEntry& entry : entries)
            state.appendRow(controls::MonitorReportList, entry.toRow());
    }
    // Pastes `text` into `state` through a dispatcher whose clipboard holds it.
    PasteOutcome paste(controls::ControlState& state, const std::string& text)
    {
        controls::HeadlessUiDispatcher::Options options;
        options.clipboardText = text;
        // A separate dispatcher for each paste keeps its box log free of the fixture's copy boxes
        // and lets each paste carry its own clipboard text.
        controls::HeadlessUiDispatcher pasteUi(out, options);
        const PasteOutcome outcome = pasteMonitorEntries(state, pasteUi);
        EXPECT_EQ(pasteUi.messageBoxes(), std::vector<Box>{PastedBox});
        return outcome;
    }

    std::ostringstream out;
    controls::HeadlessControlState controls;
    // The fixture's dispatcher, used for copying; its clipboard and boxes are read back after each
    // copy.
    controls::HeadlessUiDispatcher ui{out, {}};
};

TEST_F(MonitorSharingTest, CopyAllThenPasteIntoAnEmptyListGivesTheSameRulesUnticked)
{
    const std::vector<MonitorEntry> rules{rule("1", "奶粉 3段", "即时达|abc"),
                                          rule("2", "尿不湿", "电脑端提醒", false),
                                          rule("3", "", "WxPusher|UID_x", true, "")};
    setRules(controls, rules);
    copyAllMonitorEntries(controls, ui);

    // Copy all joins the seven cells of each row with "<>" and ends every line with CR LF, the
    // last line too. The number and the tick are not written, so the third rule, with empty words
    // and exclude words, starts with "<><>".
    EXPECT_EQ(ui.clipboardText(), "奶粉 3段<>旧 二手<>10<><> 白菜哦 没得比<>淘宝 京东<>即时达|abc\r\n"
                                  "尿不湿<>旧 二手<>10<><> 白菜哦 没得比<>淘宝 京东<>电脑端提醒\r\n"
                                  "<><>10<><> 白菜哦 没得比<>淘宝 京东<>WxPusher|UID_x\r\n");
    EXPECT_EQ(ui.messageBoxes(), std::vector<Box>{CopiedBox});

    // The same text with CR LF and with LF line ends.
    for (const std::string& text :
         {ui.clipboardText(), std::string("奶粉 3段<>旧 二手<>10<><> 白菜哦 没得比<>淘宝 京东<>即时达|abc\n"
                                          "尿不湿<>旧 二手<>10<><> 白菜哦 没得比<>淘宝 京东<>电脑端提醒\n"
                                          "<><>10<><> 白菜哦 没得比<>淘宝 京东<>WxPusher|UID_x")}) {
        // A fresh list for each text, so each paste starts empty and must append all three lines.
        controls::HeadlessControlState friendList;
        const PasteOutcome outcome = paste(friendList, text);
        EXPECT_EQ(outcome.appended, 3);
        EXPECT_EQ(outcome.updated, 0);
        const std::vector<MonitorEntry> pasted = monitorEntries(friendList);
        ASSERT_EQ(pasted.size(), 3u);
        for (std::size_t i = 0; i < rules.size(); ++i) {
            MonitorEntry expected = rules[i];
            // Pasted rows come back with no number and unticked, so only these two fields differ
            // from the copied rules.
            expected.number = "";
            expected.active = false;
            EXPECT_EQ(pasted[i], expected) << i;
        }
    }
}

TEST_F(MonitorSharingTest, CopyOneRuleHasNoLineEndAndPastesTheSame)
{
    setRules(controls, {rule("1", "a", "电脑端提醒"), rule("2", "b", "即时达|k")});
    controls.setSelectedRow(controls::MonitorReportList, 1);
    // Copying one rule takes the selected row, here index 1, the rule "b", and writes no line end
    // after it.
    copyMonitorEntry(controls, ui);
    EXPECT_EQ(ui.clipboardText(), "b<>旧 二手<>10<><> 白菜哦 没得比<>淘宝 京东<>即时达|k");
    EXPECT_EQ(ui.messageBoxes(), std::vector<Box>{CopiedBox});

    controls::HeadlessControlState friendList;
    EXPECT_EQ(paste(friendList, ui.clipboardText()).appended, 1);
    EXPECT_EQ(monitorEntries(friendList).at(0).words, "b");

    // Without a selection: the line of an empty row.
    controls.setSelectedRow(controls::MonitorReportList, -1);
    copyMonitorEntry(controls, ui);
    // Seven empty cells give six separators and nothing else.
    EXPECT_EQ(ui.clipboardText(), "<><><><><><>");
}

// One paste case: the rows before, the clipboard text, and the rows expected after.
struct PasteCase {
    const char* name;
    std::vector<MonitorEntry> before;
    std::string clipboard;
    std::vector<MonitorEntry> after;
};

// Lets gtest print a failing case by its name rather than by its fields.
void PrintTo(const PasteCase& c, std::ostream* os)
{
    *os << c.name;
}

// Builds an expected pasted row from seven cells in clipboard order; at throws if fewer are given.
MonitorEntry pasted(std::string number, std::vector<std::string> cells, bool active)
{
    MonitorEntry entry;
    entry.number = std::move(number);
    entry.words = cells.at(0);
    entry.excludeWords = cells.at(1);
    entry.minPrice = cells.at(2);
    entry.maxPrice = cells.at(3);
    entry.sites = cells.at(4);
    entry.shops = cells.at(5);
    entry.pushTarget = cells.at(6);
    entry.active = active;
    return entry;
}

class PasteTest : public MonitorSharingTest, public testing::WithParamInterface<PasteCase> {};

// A line whose words and push target match an existing row rewrites that row in place, keeping its
// number and tick. Otherwise the line is appended with no number, unticked.
TEST_P(PasteTest, UpdatesOrAppendsByWordsAndPushTarget)
{
    const PasteCase& c = GetParam();
    setRules(controls, c.before);
    paste(controls, c.clipboard);
    EXPECT_EQ(monitorEntries(controls), c.after);
}

// In the two-line case the second line matches the row the first line appended, so one row with
// exclude words "x" results. A line needs exactly seven parts after a trailing empty part is
// dropped, so "a<>b<>c<>d<>e<>f<>" has six and is skipped, while "g<>…<>t<>" has seven. The
// 17-byte string keeps its embedded NUL cell.
INSTANTIATE_TEST_SUITE_P(
    Lines, PasteTest,
    testing::Values(
        PasteCase{"MatchingFirstRowIsRewrittenInPlace",
                  {rule("1", "a", "即时达|k", false), rule("2", "b", "即时达|k")},
                  "a<>新<>1<>2<>什么值得买<> 京东<>即时达|k\r\n",
                  {pasted("1", {"a", "新", "1", "2", "什么值得买", " 京东", "即时达|k"}, false),
                   rule("2", "b", "即时达|k")}},
        PasteCase{"SameWordsOtherTargetIsAppended",
                  {rule("1", "a", "即时达|k")},
                  "a<><><><>什么值得买<>淘宝<>电脑端提醒",
                  {rule("1", "a", "即时达|k"),
                   pasted("", {"a", "", "", "", "什么值得买", "淘宝", "电脑端提醒"}, false)}},
        PasteCase{"TheSameLineTwiceAddsOneRow",
                  {},
                  "a<><><><>s<>p<>t\r\na<>x<><><>s<>p<>t\r\n",
                  {pasted("", {"a", "x", "", "", "s", "p", "t"}, false)}},
        PasteCase{"SixOrEightPartsAndJunkAreSkipped",
                  {rule("1", "a", "t")},
                  "a<>1<>2<>3<>4<>5\r\na<>1<>2<>3<>4<>5<>6<>7\r\nhello\r\n\r\n<>\r\n\x01\xff\xfe<><>",
                  {rule("1", "a", "t")}},
        PasteCase{"AnEmptyPartAfterTheLastSeparatorIsDropped",
                  {},
                  "a<>b<>c<>d<>e<>f<>\r\ng<>b<>c<>d<>e<>f<>t<>",
                  {pasted("", {"g", "b", "c", "d", "e", "f", "t"}, false)}},
        PasteCase{"LoneCrAndLfEndLinesToo",
                  {},
                  "a<><><><>s<>p<>t\rb<><><><>s<>p<>t\n",
                  {pasted("", {"a", "", "", "", "s", "p", "t"}, false),
                   pasted("", {"b", "", "", "", "s", "p", "t"}, false)}},
        // Such cells would come back from Config.data as other cells or rows.
        PasteCase{"CellsHoldingTheStoredListMarkersAreSkipped",
                  {},
                  "a|-|b<><><><>s<>p<>t\r\nc<><><><>s#主换行符#x<>p<>t\r\nd<><><><>s<>p<>#子换行符#\r\n"
                      + std::string("e<>\0<><><>s<>p<>t", 17),
                  {}},
        PasteCase{"NothingToPaste", {rule("1", "a", "t")}, "", {rule("1", "a", "t")}}),
    [](const testing::TestParamInfo<PasteCase>& info) { return std::string(info.param.name); });

// The 4 MiB of '<' hold no "<>", so the first line is a single part and is rejected. The second
// line's first cell is 100000 '>' followed by "a"; that line still has seven parts, so it parses.
TEST(MonitorLineTest, HugeClipboardTextIsReadWithoutHarm)
{
    std::string text(4 * 1024 * 1024, '<');
    text += "\r\n" + std::string(100000, '>') + "a<>b<>c<>d<>e<>f<>g";
    const std::vector<std::string> lines = monitorTextLines(text);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_FALSE(parseMonitorLine(lines[0]));
    EXPECT_TRUE(parseMonitorLine(lines[1]));
}

} // namespace
} // namespace tessaro::monitor::monitor_sharing_test
