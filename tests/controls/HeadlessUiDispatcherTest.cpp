/*
 * Checks the headless UI dispatcher. Message boxes are answered from a preset, printed to the
 * given stream and recorded, and alerts are printed and recorded the same way. The clipboard is a
 * plain string, deal-card jobs reach a consumer callback only for the slot's current generation,
 * and probe loaders run at once. Options is built as {preset answer, card consumer, clear
 * callback} plus clipboardText, and each test reads back both the stream text and the records.
 */
#include "controls/HeadlessUiDispatcher.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace tessaro::controls::headless_ui_dispatcher_test {
namespace {

using Answer = MessageBoxAnswer;
using Buttons = MessageBoxButtons;

// One row of the answer table: name becomes the test's suffix, preset is the configured answer,
// buttons is the box asked for, and expected is what messageBox must return.
struct AnswerCase {
    const char* name;
    Answer preset;
    Buttons buttons;
    Answer expected;
};

class HeadlessMessageBoxAnswer : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(HeadlessMessageBoxAnswer, IsThePresetWhenTheBoxOffersIt)
{
    const AnswerCase& c = GetParam();
    std::ostringstream out;
    HeadlessUiDispatcher ui(out, {c.preset, {}, {}});
    // A preset the box offers comes back as is; otherwise the table expects Ok for an Ok-only box,
    // Cancel for Ok/Cancel and Yes/No/Cancel, and No for Yes/No, so Yes on an Ok/Cancel box gives
    // Cancel.
    EXPECT_EQ(ui.messageBox("text", "title", c.buttons), c.expected);
    ASSERT_EQ(ui.messageBoxes().size(), 1u);
    // The recorded answer is the one returned, not the preset.
    EXPECT_EQ(ui.messageBoxes()[0].answer, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HeadlessMessageBoxAnswer,
    ::testing::Values(AnswerCase{"OkOnOk", Answer::Ok, Buttons::Ok, Answer::Ok},
                      AnswerCase{"YesOnOkOnly", Answer::Yes, Buttons::Ok, Answer::Ok},
                      AnswerCase{"CancelOnOkOnly", Answer::Cancel, Buttons::Ok, Answer::Ok},
                      AnswerCase{"OkOnOkCancel", Answer::Ok, Buttons::OkCancel, Answer::Ok},
                      AnswerCase{"YesOnOkCancel", Answer::Yes, Buttons::OkCancel, Answer::Cancel},
                      AnswerCase{"NoOnYesNoCancel", Answer::No, Buttons::YesNoCancel, Answer::No},
                      AnswerCase{"OkOnYesNoCancel", Answer::Ok, Buttons::YesNoCancel, Answer::Cancel},
                      AnswerCase{"YesOnYesNo", Answer::Yes, Buttons::YesNo, Answer::Yes},
                      AnswerCase{"OkOnYesNo", Answer::Ok, Buttons::YesNo, Answer::No},
                      AnswerCase{"CancelOnYesNo", Answer::Cancel, Buttons::YesNo, Answer::No}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(HeadlessUiDispatcher, PrintsAndRecordsEveryMessageBox)
{
    std::ostringstream out;
    // Default options answer Ok, as the records below show even for the Ok/Cancel box.
    HeadlessUiDispatcher ui(out, {});
    ui.messageBox("请先输入想要搜索的关键词", "注意", Buttons::Ok);
    ui.messageBox("", "复制成功", Buttons::Ok); // an outcome shown as a title alone
    ui.messageBox("只有正文", "", Buttons::OkCancel);

    // One line per box: "title: text" when both are set, the title alone when the text is empty,
    // and the text alone when the title is empty.
    EXPECT_EQ(out.str(), "注意: 请先输入想要搜索的关键词\n复制成功\n只有正文\n");
    using Record = HeadlessUiDispatcher::MessageBoxRecord;
    EXPECT_EQ(ui.messageBoxes(), (std::vector<Record>{{"请先输入想要搜索的关键词", "注意", Buttons::Ok, Answer::Ok},
                                                      {"", "复制成功", Buttons::Ok, Answer::Ok},
                                                      {"只有正文", "", Buttons::OkCancel, Answer::Ok}}));
}

TEST(HeadlessUiDispatcher, TheClipboardHoldsTheStartingTextUntilSomethingIsPut)
{
    std::ostringstream out;
    HeadlessUiDispatcher::Options options;
    options.clipboardText = "a<>b\r\n";
    HeadlessUiDispatcher ui(out, options);
    // The starting text comes back unchanged, angle brackets and CRLF included; only
    // setClipboardText replaces it.
    EXPECT_EQ(ui.clipboardText(), "a<>b\r\n");
    ui.setClipboardText("c");
    EXPECT_EQ(ui.clipboardText(), "c");
}

// A slot holding one card for one generation.
class OneCardSlot final : public DealCardSlot {
public:
    // The card is handed out only for the generation given here, and every acknowledge is counted,
    // so a test can see that each job was answered.
    explicit OneCardSlot(std::uint64_t generation) : generation_(generation) { card_.title = "好价"; }
    const DealCard* cardFor(std::uint64_t generation) const override
    {
        // A null card tells the dispatcher that the job belongs to another generation.
        return generation == generation_ ? &card_ : nullptr;
    }
    void acknowledge() override { ++acknowledged; }
    int acknowledged = 0;

private:
    std::uint64_t generation_;
    DealCard card_;
};

TEST(HeadlessUiDispatcher, HandsCurrentCardsToTheConsumerAndAcknowledgesEveryJob)
{
    std::ostringstream out;
    std::vector<std::string> shown;
    int cleared = 0;
    HeadlessUiDispatcher ui(out, {Answer::Ok, [&](const DealCard& card) { shown.push_back(card.title); },
                                  [&] { ++cleared; }});
    OneCardSlot slot(7);

    // Trace: generation 7 matches, so the consumer sees the card and the slot is acknowledged
    // once.
    ui.addDealCard(slot, 7);
    ui.addDealCard(slot, 6); // a job of an earlier search: dropped
    // clearCards calls the clear callback once; neither cards nor clearing print anything.
    ui.clearCards();

    EXPECT_EQ(shown, std::vector<std::string>{"好价"});
    // Two acknowledgements for two jobs: the dropped job is acknowledged as well.
    EXPECT_EQ(slot.acknowledged, 2);
    EXPECT_EQ(cleared, 1);
    EXPECT_EQ(out.str(), "");
}

TEST(HeadlessUiDispatcher, WritesOneLinePerAlert)
{
    std::ostringstream out;
    HeadlessUiDispatcher ui(out, {});
    ui.openAlertPopup("找到3条相关记录", "好奇 心钻装 纸尿裤 L号 | 88片");
    ui.openAlertPopup("找到1条相关记录", "");

    // Each alert prints as "alert: title | text", with the separator kept even when the text is
    // empty; the records keep title and text apart, so a text holding " | " stays whole there.
    EXPECT_EQ(out.str(), "alert: 找到3条相关记录 | 好奇 心钻装 纸尿裤 L号 | 88片\nalert: 找到1条相关记录 | \n");
    using Record = HeadlessUiDispatcher::AlertRecord;
    EXPECT_EQ(ui.alerts(),
              (std::vector<Record>{{"找到3条相关记录", "好奇 心钻装 纸尿裤 L号 | 88片"}, {"找到1条相关记录", ""}}));
}

// Without a window the caller's thread owns the hidden browser: the loader
// has run when the request returns.
TEST(HeadlessUiDispatcher, RunsTheProbeLoaderAtOnceOnTheCallingThread)
{
    std::ostringstream out;
    HeadlessUiDispatcher ui(out, {});
    std::thread::id ranOn;
    // The loader runs synchronously: the id is set before loadProbe returns, on this same thread.
    ui.loadProbe([&] { ranOn = std::this_thread::get_id(); });
    EXPECT_EQ(ranOn, std::this_thread::get_id());
    ui.loadProbe({}); // an empty job is no job
    // Neither loader call prints anything.
    EXPECT_EQ(out.str(), "");
}

} // namespace
} // namespace tessaro::controls::headless_ui_dispatcher_test
