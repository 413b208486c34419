// Feedback to our service: the request as the service reads it and
// the three outcomes of its reply.
#include "client/Feedback.h"

#include "controls/HeadlessUiDispatcher.h"
#include "settings/Settings.h"

#include "support/LoopbackServer.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace tessaro;

namespace feedback_test {
namespace {

// A fixed processor id; the request check shows that only its first two dash-separated groups
// reach the IMEI parameter.
constexpr const char* ProcessorId = "BFEBFBFF-000906EA-00000000-00000000";

// Everything one send leaves behind: the message boxes the headless dispatcher recorded and the
// requests the loopback service received.
struct Sent {
    std::vector<controls::HeadlessUiDispatcher::MessageBoxRecord> boxes;
    std::vector<test::RecordedRequest> requests;
};

// Sends `input` (none: the user cancels) to a loopback service answering
// `reply`, or to a closed port when `reply` is empty and `reachable` false.
Sent sendFeedback(std::optional<std::string> input, const std::string& reply, bool reachable = true)
{
    test::LoopbackServer service;
    // The service answers /fk.php with a 200 status and the given body, so each case controls
    // exactly what the client reads back.
    service.reply("/fk.php", 200, reply, "text/html; charset=utf-8");
    const settings::Settings settings = settings::Settings::parse(
        "[Settings]\nFeedbackHost=" + (reachable ? service.baseUrl() : std::string("http://127.0.0.1:1")) + "\n");
    std::ostringstream out;
    // inputText is what the dispatcher's input prompt returns, and nullopt means the user
    // cancelled.
    controls::HeadlessUiDispatcher ui(out, {.inputText = std::move(input)});
    client::sendFeedback(ui, settings, "1.0", ProcessorId);
    return {ui.messageBoxes(), service.requests()};
}

} // namespace

TEST(Feedback, RequestCarriesTheEncodedTextTheProcessorAndTheVersion)
{
    const Sent sent = sendFeedback("a b", "1ok");
    ASSERT_EQ(sent.requests.size(), 1u);
    EXPECT_EQ(sent.requests[0].method, "GET");
    // A space becomes '+', and even plain letters are percent-encoded, as %61 and %62 show.
    EXPECT_EQ(sent.requests[0].target, "/fk.php?rjm=qmtx&nr=%61+%62&IMEI=BFEBFBFF-000906EA&bbh=1.0");

    const settings::Settings settings = settings::Settings::parse("[Settings]\nFeedbackHost=http://127.0.0.1:9\n");
    // feedbackAddress builds the URL without sending anything. The '&' and '=' are escaped so they
    // cannot split the query, and an empty processor id gives an empty IMEI.
    EXPECT_EQ(client::feedbackAddress(settings, "好&=", "", "1.0"),
              "http://127.0.0.1:9/fk.php?rjm=qmtx&nr=%E5%A5%BD%26%3D&IMEI=&bbh=1.0");
}

struct OutcomeCase {
    const char* name;
    std::string reply;
    bool reachable;
    std::string text;
    std::string title;
};

class FeedbackOutcome : public testing::TestWithParam<OutcomeCase> {};

TEST_P(FeedbackOutcome, ShowsWhatTheReplySays)
{
    const OutcomeCase& c = GetParam();
    const Sent sent = sendFeedback("好用", c.reply, c.reachable);
    // Every outcome, including the failures, shows exactly one box with only an OK button.
    ASSERT_EQ(sent.boxes.size(), 1u);
    EXPECT_EQ(sent.boxes[0].text, c.text);
    EXPECT_EQ(sent.boxes[0].title, c.title);
    EXPECT_EQ(sent.boxes[0].buttons, controls::MessageBoxButtons::Ok);
}

// The same title is used for an unexpected reply, an empty reply and a service that cannot be
// reached, each with empty box text.
const std::string FailedTitle = "发送失败，请换个时间再试或其它方式联系我们";

// The received case shows the reply itself as the box text, under its own title.
INSTANTIATE_TEST_SUITE_P(
    Replies, FeedbackOutcome,
    testing::Values(OutcomeCase{"success", "1ok", true, "已发送成功，感谢您的反馈", "发送成功"},
                    // A reply that begins with "1" wins over one holding "收到".
                    OutcomeCase{"successFirst", "1已收到", true, "已发送成功，感谢您的反馈", "发送成功"},
                    OutcomeCase{"received", "已收到，谢谢", true, "已收到，谢谢", "感觉您的反馈"},
                    OutcomeCase{"other", "error", true, "", FailedTitle},
                    OutcomeCase{"empty", "", true, "", FailedTitle},
                    OutcomeCase{"unreachable", "", false, "", FailedTitle}),
    [](const testing::TestParamInfo<OutcomeCase>& info) { return std::string(info.param.name); });

TEST(Feedback, CancelledInputSendsNothing)
{
    // Cancelling sends nothing and shows no box, even though the service would have answered with
    // success.
    const Sent sent = sendFeedback(std::nullopt, "1ok");
    EXPECT_TRUE(sent.requests.empty());
    EXPECT_TRUE(sent.boxes.empty());
}

} // namespace feedback_test
