/*
 * Maps channel names to push services and checks that a key or uid has the shape its service
 * issues before it goes into a request; isWellFormedPushAddress picks the check by service.
 */
#include "notify/PushKey.h"

#include <algorithm>

namespace tessaro::notify {

namespace {

// Lengths are in bytes; the uid limit counts only the part after "UID_", so a whole uid is at most
// 100.
constexpr std::size_t LongestPushKey = 200;
constexpr std::string_view UidPrefix = "UID_";
constexpr std::size_t LongestUidTail = 96;

bool isLetterOrDigit(char c)
{
    // Explicit ASCII ranges rather than locale-aware classifiers: every byte of a multi-byte UTF-8
    // character is 0x80 or above and fails.
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

bool isKeyCharacter(char c)
{
    return isLetterOrDigit(c) || c == '.' || c == '-' || c == '_';
}

bool isUidCharacter(char c)
{
    return isLetterOrDigit(c) || c == '-' || c == '_';
}

} // namespace

std::optional<PushService> pushServiceNamed(std::string_view channel)
{
    if (channel == "息知")
        return PushService::Xizhi;
    if (channel == "即时达")
        return PushService::Jishida;
    if (channel == "WxPusher")
        return PushService::WxPusher;
    return std::nullopt;
}

bool isWellFormedPushKey(std::string_view key)
{
    if (key.empty() || key.size() > LongestPushKey)
        return false;
    if (!std::all_of(key.begin(), key.end(), isKeyCharacter))
        return false;
    // "." and ".." are path steps, not names.
    return key.find_first_not_of('.') != std::string_view::npos;
}

bool isWellFormedWxPusherUid(std::string_view uid)
{
    // The prefix is case-sensitive, and "UID_" alone leaves an empty tail, which fails.
    if (!uid.starts_with(UidPrefix))
        return false;
    const std::string_view tail = uid.substr(UidPrefix.size());
    return !tail.empty() && tail.size() <= LongestUidTail && std::all_of(tail.begin(), tail.end(), isUidCharacter);
}

bool isWellFormedPushAddress(PushService service, std::string_view address)
{
    switch (service) {
    case PushService::Xizhi:
    case PushService::Jishida:
        return isWellFormedPushKey(address);
    case PushService::WxPusher:
        return isWellFormedWxPusherUid(address);
    }
    // Reached only for a value outside the enum's members, such as one cast from an integer.
    return false;
}

} // namespace tessaro::notify
