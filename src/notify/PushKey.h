#pragma once

#include <optional>
#include <string_view>

namespace tessaro::notify {

/// The push services an alert can travel through, by the channel name a
/// push target writes before its "|".
enum class PushService { Xizhi, Jishida, WxPusher };

/// The service a channel name ("息知", "即时达", "WxPusher") stands for;
/// nothing for any other text.
std::optional<PushService> pushServiceNamed(std::string_view channel);

/// Whether a 息知 or 即时达 key has the shape those services issue: 1 to 200
/// ASCII letters, digits, dots, hyphens and underscores, not dots alone.
/// Such a key cannot leave its place in the request: it names no other path
/// ("..", "a/b"), adds no query member ("k&head=x") and drops no part of the
/// address ("k#"), so a push with any other key is never sent.
bool isWellFormedPushKey(std::string_view key);

/// Whether a WxPusher uid has the shape WxPusher issues: "UID_" and then 1
/// to 96 ASCII letters, digits, hyphens and underscores. A uid of any other
/// shape is never sent.
bool isWellFormedWxPusherUid(std::string_view uid);

/// Whether `address` (a key, or a uid) has the shape `service` issues.
bool isWellFormedPushAddress(PushService service, std::string_view address);

} // namespace tessaro::notify
