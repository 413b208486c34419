#pragma once

#include <string_view>

namespace tessaro::notify {

/// Whether a 息知 or 即时达 key has the shape those services issue: 1 to 200
/// ASCII letters, digits, dots, hyphens and underscores, not dots alone.
/// Such a key cannot leave its place in the request: it names no other path
/// ("..", "a/b"), adds no query member ("k&head=x") and drops no part of the
/// address ("k#"), so a push with any other key is never sent.
bool isWellFormedPushKey(std::string_view key);

} // namespace tessaro::notify
