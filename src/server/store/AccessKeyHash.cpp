/*
 * Makes, hashes and checks access keys with OpenSSL. A new key is random bytes in hexadecimal
 * behind a fixed prefix. It is stored as a random hexadecimal salt with the hexadecimal
 * HMAC-SHA-256 of the key keyed by that salt, and a presented key is checked by recomputing the
 * HMAC under the stored salt.
 */
#include "server/store/AccessKeyHash.h"

#include "util/text/Charset.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <array>
#include <vector>

namespace tessaro::server {

namespace {

constexpr std::size_t KeyBytes = 32;
constexpr std::size_t SaltBytes = 16;
constexpr std::string_view KeyPrefix = "tsk_";

// Each byte becomes two digits, high half first: byte 0xA7 becomes "a7".
std::string hex(const unsigned char* bytes, std::size_t length)
{
    static constexpr char Digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(length * 2);
    for (std::size_t i = 0; i < length; ++i) {
        text += Digits[bytes[i] >> 4];
        text += Digits[bytes[i] & 0x0F];
    }
    return text;
}

std::optional<std::string> randomHex(std::size_t bytes)
{
    std::vector<unsigned char> random(bytes);
    // RAND_bytes reports failure by returning anything but 1; callers then get nothing rather than
    // a key built from unfilled bytes.
    if (RAND_bytes(random.data(), static_cast<int>(random.size())) != 1)
        return std::nullopt;
    return hex(random.data(), random.size());
}

// The HMAC key is the salt's hexadecimal text itself, not the bytes it spells, and `key` is the
// message. The result is hexadecimal, or empty when HMAC fails.
std::string hmac(std::string_view salt, std::string_view key)
{
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int length = 0;
    if (!HMAC(EVP_sha256(), salt.data(), static_cast<int>(salt.size()),
              reinterpret_cast<const unsigned char*>(key.data()), key.size(), digest.data(), &length))
        return {};
    return hex(digest.data(), length);
}

} // namespace

std::optional<std::string> makeAccessKey()
{
    std::optional<std::string> random = randomHex(KeyBytes);
    if (!random)
        return std::nullopt;
    // 32 random bytes give 64 digits, so a key is 68 characters long, within MaxAccessKeyBytes.
    return std::string(KeyPrefix) + *random;
}

std::optional<AccessKeyHash> hashNewAccessKey(std::string_view key)
{
    std::optional<std::string> salt = randomHex(SaltBytes);
    if (!salt)
        return std::nullopt;
    std::string digest = hmac(*salt, key);
    if (digest.empty())
        return std::nullopt;
    return AccessKeyHash{std::move(*salt), std::move(digest)};
}

bool accessKeyMatches(std::string_view key, const AccessKeyHash& stored)
{
    const std::string digest = hmac(stored.salt, key);
    // Digests of one algorithm have one length; a row of another length was
    // not written by this code and matches nothing.
    if (digest.empty() || digest.size() != stored.digest.size())
        return false;
    // CRYPTO_memcmp reads every byte whatever differs, and it needs the equal lengths checked
    // above.
    return CRYPTO_memcmp(digest.data(), stored.digest.data(), digest.size()) == 0;
}

std::string accessKeyDigest(std::string_view key)
{
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int length = 0;
    if (EVP_Digest(key.data(), key.size(), digest.data(), &length, EVP_sha256(), nullptr) != 1)
        return {};
    // Unlike the stored digest, this is the raw 32 bytes of SHA-256, not hexadecimal.
    return std::string(reinterpret_cast<const char*>(digest.data()), length);
}

bool plausibleAccessKey(std::string_view key)
{
    if (key.empty() || key.size() > MaxAccessKeyBytes)
        return false;
    for (const char c : key) {
        // Whether char is signed or not, every byte from 0x80 up fails one of these two tests, so
        // only visible ASCII passes.
        if (c <= 0x20 || c >= 0x7F)
            return false;
    }
    return true;
}

bool validKeyName(std::string_view name)
{
    if (name.empty() || name.size() > MaxKeyNameBytes || !util::isValidUtf8(name))
        return false;
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte == 0x7F)
            return false;
    }
    // Nor one beyond ASCII: U+0080–U+00A0 (controls, the no-break blank),
    // U+2000–U+200F (blanks of every width, direction marks), the line and
    // paragraph separators, the ideographic blank and the byte-order mark.
    for (std::size_t i = 0; i + 1 < name.size(); ++i) {
        const auto first = static_cast<unsigned char>(name[i]);
        const auto second = static_cast<unsigned char>(name[i + 1]);
        const auto third = i + 2 < name.size() ? static_cast<unsigned char>(name[i + 2]) : 0;
        if ((first == 0xC2 && second <= 0xA0)
            || (first == 0xE2 && second == 0x80 && (third <= 0x8F || third == 0xA8 || third == 0xA9))
            || (first == 0xE3 && second == 0x80 && third == 0x80)
            || (first == 0xEF && second == 0xBB && third == 0xBF))
            return false;
    }
    return true;
}

} // namespace tessaro::server
