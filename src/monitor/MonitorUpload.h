#pragma once

#include "controls/ControlState.h"
#include "controls/UiDispatcher.h"
#include "monitor/MonitorEntry.h"
#include "client/ServiceClient.h"

#include <string>
#include <string_view>
#include <vector>

namespace tessaro::monitor {

// Uploading the phone rules to the Tessaro service, which then monitors them
// without the program running: item "上传云端" of the monitor list's popup
// menu.

/// The question asked before an upload that would clear the service's
/// rules: its text and its title, as the program has always shown them.
inline constexpr std::string_view ClearCloudText = "云端目前仅支持微信推送方式";
inline constexpr std::string_view ClearCloudTitle = "您当前无有效监控内容，如果上传则将清空云端监控，是否清空？";
/// What an accepted upload says, under the title the service sent.
inline constexpr std::string_view UploadedMessage = "如需修改监控内容，重新上传即可";
inline constexpr std::string_view UploadFailedMessage = "请换个时间再试";
inline constexpr std::string_view UploadFailedTitle = "上传失败";
/// What a failed upload says when the service refused it for want of a
/// valid access key, and when it refused the change to this key. Both name
/// the setting, which the command line prints as it is.
inline constexpr std::string_view UploadNeedsKeyMessage =
    "云端服务需要有效的访问密钥，请向服务管理员索取，填入 Settings.ini 的 ServiceAccessKey 后重新上传";
inline constexpr std::string_view UploadKeyRefusedMessage =
    "云端服务拒绝了此访问密钥的修改：本机的云端监控属于另一个访问密钥，或此密钥的电脑数已达上限（ServiceAccessKey）";

/// The upload text: the MonitorLine of every ticked rule that pushes to a
/// phone (push target not "电脑端提醒"), each followed by CR LF, in list
/// order.
std::string monitorUploadText(const std::vector<MonitorEntry>& entries);

/// The rules the program's own embedded service gathers deals for: the
/// MonitorLine of every ticked rule, desktop-only rules included, each
/// followed by CR LF, in list order.
std::string localRulesText(const std::vector<MonitorEntry>& entries);

/// The form body: "id=" + machineId as it is + "&jknr=" + the upload text
/// URL-encoded from UTF-8 (letters, digits and - . _ ' ( ) * as they are, a
/// blank as "+", other bytes as "%XX").
std::string monitorUploadBody(std::string_view machineId, std::string_view uploadText);

/// What the service's reply says: the text between the first "<>" and the
/// next one, without control characters (it becomes a box's title and a
/// line of its own on the command line). Empty when the upload failed.
std::string uploadReplyTitle(std::string_view replyText);

enum class UploadOutcome {
    Uploaded, ///< the service confirmed the upload
    Declined, ///< nothing to upload and the user kept the service's rules
    Failed,   ///< no confirmation came
};

/// "上传云端": builds the upload text; when it is empty, asks whether to
/// clear the service's rules (anything but Yes ends here). Finds the upload
/// address (discovery with the backup host's fallbacks when none is known
/// yet), posts the body, and tells the outcome. The network part runs
/// through ui.runWhileHandlingEvents, so the window keeps serving events.
/// UI thread.
UploadOutcome uploadMonitorList(controls::ControlState& controls, controls::UiDispatcher& ui,
                                client::ServiceClient& service);

} // namespace tessaro::monitor
