#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tessaro::server {

/// How the store keeps an access key: a random salt and HMAC-SHA-256 of the
/// key under that salt, both in hexadecimal. The key itself is never kept,
/// so a copy of the table opens nothing: a key is 256 random bits, and the
/// salt makes every row's digest its own.
struct AccessKeyHash {
    std::string salt;
    std::string digest;
};

/// A new access key: "tsk_" and 64 hexadecimal digits from the system's
/// random source. Nothing when the random source fails.
std::optional<std::string> makeAccessKey();

/// `key` hashed under a new random salt; nothing when the random source fails.
std::optional<AccessKeyHash> hashNewAccessKey(std::string_view key);

/// Whether `key` is the key `stored` was made from, compared in constant
/// time: how long it takes tells nothing about how much of it matched.
bool accessKeyMatches(std::string_view key, const AccessKeyHash& stored);

/// A plain digest (SHA-256) of `key`, for remembering a key that passed in
/// memory without keeping the key itself; empty when hashing fails.
std::string accessKeyDigest(std::string_view key);

/// Whether `key` has the form of a presented key at all: 1 to
/// MaxAccessKeyBytes visible ASCII characters.
bool plausibleAccessKey(std::string_view key);
inline constexpr std::size_t MaxAccessKeyBytes = 128;

/// Whether `name` can name a key: 1 to MaxKeyNameBytes bytes of valid UTF-8
/// without control characters or blanks, so that it stands in a log line
/// and in `keys list` as one word.
bool validKeyName(std::string_view name);
inline constexpr std::size_t MaxKeyNameBytes = 64;

} // namespace tessaro::server
