#pragma once

#include "settings/Settings.h"
#include "controls/UiDispatcher.h"

#include <string>
#include <string_view>

namespace tessaro::client {

// Feedback to the Tessaro service: item "反馈建议" of both popup menus.

inline constexpr std::string_view FeedbackPrompt = "输入你需要反馈的问题";
/// The text of the failure box when the service refused the feedback for
/// want of a valid access key.
inline constexpr std::string_view FeedbackNeedsKeyText =
    "服务需要有效的访问密钥，请向服务管理员索取，填入 Settings.ini 的 ServiceAccessKey";

/// The request: FeedbackHost + "/fk.php?rjm=qmtx&nr=" + the text's UTF-8
/// bytes as "%XX" (a blank as "+") + "&IMEI=" + the first 17 characters of
/// the processor identification + "&bbh=" + the program's version.
std::string feedbackAddress(const settings::Settings& settings, std::string_view text, std::string_view processorId,
                            std::string_view appVersion);

/// Asks for the text, sends it, and shows what the service answered: "1..."
/// is a success, a reply containing "收到" is shown as it is, anything else
/// (no reply included) is a failure. Nothing is sent when the user cancels.
/// UI thread; the window stays live while the request waits.
void sendFeedback(controls::UiDispatcher& ui, const settings::Settings& settings, std::string_view appVersion,
                  const std::string& processorId);

} // namespace tessaro::client
