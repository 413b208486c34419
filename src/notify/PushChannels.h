#pragma once

#include "settings/Settings.h"

#include <stop_token>
#include <string>
#include <string_view>

namespace tessaro::notify {

/// The three services that carry an alert to the user's phone. Each call
/// sends one request and returns the service's reply as program text, empty
/// when the request failed; nothing is retried, queued or logged (keys and
/// the application token never leave these requests). A 息知 or 即时达 key
/// that is not well formed (isWellFormedPushKey) is never sent: the reply is
/// empty. Each request goes to the scheme, host and port of its service's
/// setting and follows no redirect; a service whose setting cannot be used
/// is sent nothing. Any thread may call.

/// 息知: GET XizhiBaseAddress + "/" + key + "?title=…&content=…".
std::string pushXizhi(const settings::Settings& settings, std::string_view key, std::string_view title,
                      std::string_view content, std::stop_token stop = {});

/// 即时达: GET JishidaBaseAddress + "/send?key=…&head=…&body=…".
std::string pushJishida(const settings::Settings& settings, std::string_view key, std::string_view head,
                        std::string_view body, std::stop_token stop = {});

/// WxPusher: POST WxPusherBaseAddress + "/api/send/message" with the JSON
/// message of wxPusherMessage. A uid that is not well formed
/// (isWellFormedWxPusherUid) is never sent.
std::string pushWxPusher(const settings::Settings& settings, std::string_view uid, std::string_view content,
                         std::string_view summary, std::string_view url, std::stop_token stop = {});

/// The WxPusher message as the service expects it, member by member in a
/// fixed layout (CR LF line ends, the uid on a line of its own). Every value
/// is written as JSON string content, and each goes into its own member
/// whatever it holds.
std::string wxPusherMessage(std::string_view appToken, std::string_view content, std::string_view summary,
                            std::string_view uid, std::string_view url);

/// How a WxPusher reply answers a binding test.
enum class WxPusherOutcome { Failed, UnknownUid, Accepted, NotSubscribed };

/// 息知 accepted the key: its reply holds "200".
bool xizhiAccepted(std::string_view reply);
/// 即时达 accepted the key: its reply holds "true".
bool jishidaAccepted(std::string_view reply);
/// "不存在" decides first; "未订阅应用" overrides "创建发送任务成功".
WxPusherOutcome wxPusherOutcome(std::string_view reply);

} // namespace tessaro::notify
