/*
 * Builds the feedback request address and runs the feedback dialog. sendFeedback asks for the text
 * and builds the address with feedbackAddress. It then adds the service authorization for that
 * exact address and fetches it while the UI keeps handling events. Finally it picks a message box
 * from the reply's status and body.
 */
#include "client/Feedback.h"

#include "client/ServiceAccess.h"
#include "client/ServiceEndpoints.h"
#include "util/http/HttpClient.h"
#include "util/text/UrlCoding.h"

#include <optional>

namespace tessaro::client {

namespace {

// The leaf-1 EDX digits, "-", and the leaf-1 EAX digits.
constexpr std::size_t ImeiLength = 17;

} // namespace

std::string feedbackAddress(const settings::Settings& settings, std::string_view text, std::string_view processorId,
                            std::string_view appVersion)
{
    // Only the text is percent-encoded. The processor id is cut to 17 characters (kept whole when
    // shorter), and the version is appended as given.
    return settings.feedbackHost().root() + std::string(ServiceEndpoints::feedback)
         + "?rjm=qmtx&nr=" + util::urlEncode(text, false, true)
         + "&IMEI=" + std::string(processorId.substr(0, ImeiLength)) + "&bbh=" + std::string(appVersion);
}

void sendFeedback(controls::UiDispatcher& ui, const settings::Settings& settings, std::string_view appVersion,
                  const std::string& processorId)
{
    const std::optional<std::string> text = ui.inputBox(FeedbackPrompt);
    if (!text)
        return;
    const std::string address = feedbackAddress(settings, *text, processorId, appVersion);
    util::PageOptions options;
    options.extraHeaders = serviceAuthorization(settings, address);
    std::string reply;
    std::string status;
    // The lambda writes reply and status through references, so both are read only after
    // runWhileHandlingEvents has returned.
    ui.runWhileHandlingEvents([&address, &options, &reply, &status] {
        util::PageReply page = util::fetchPage(address, options);
        reply = std::move(page.text);
        status = std::move(page.statusText);
    });

    // The 401 status is checked before the body, so a refusal for want of a key gets its own text
    // whatever the body holds.
    if (status.starts_with("401 "))
        ui.messageBox(std::string(FeedbackNeedsKeyText), "发送失败，请换个时间再试或其它方式联系我们",
                      controls::MessageBoxButtons::Ok);
    else if (reply.starts_with('1'))
        ui.messageBox("已发送成功，感谢您的反馈", "发送成功", controls::MessageBoxButtons::Ok);
    else if (reply.find("收到") != std::string::npos)
        ui.messageBox(reply, "感觉您的反馈", controls::MessageBoxButtons::Ok);
    else
        ui.messageBox("", "发送失败，请换个时间再试或其它方式联系我们", controls::MessageBoxButtons::Ok);
}

} // namespace tessaro::client
