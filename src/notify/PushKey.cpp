#include "notify/PushKey.h"

#include <algorithm>

namespace tessaro::notify {

namespace {

constexpr std::size_t LongestPushKey = 200;

bool isKeyCharacter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '-'
        || c == '_';
}

} // namespace

bool isWellFormedPushKey(std::string_view key)
{
    if (key.empty() || key.size() > LongestPushKey)
        return false;
    if (!std::all_of(key.begin(), key.end(), isKeyCharacter))
        return false;
    // "." and ".." are path steps, not names.
    return key.find_first_not_of('.') != std::string_view::npos;
}

} // namespace tessaro::notify
