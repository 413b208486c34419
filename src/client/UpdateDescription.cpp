/*
 * Parses, prints and hashes the signed description of an update release, and derives where the
 * description and its signature sit beside the download.
 */
#include "client/UpdateDescription.h"

#include <sodium.h>

#include <array>

namespace tessaro::client {

namespace {

// Two hex digits per digest byte: 32 bytes give 64.
constexpr std::size_t DigestDigits = 2 * crypto_hash_sha256_BYTES;

bool isLowerHex(std::string_view text)
{
    for (const char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    }
    return true;
}

// The next line of `text`, which must end in "\n" and hold no "\r".
std::optional<std::string_view> takeLine(std::string_view& text)
{
    const std::size_t end = text.find('\n');
    if (end == std::string_view::npos)
        return std::nullopt;
    const std::string_view line = text.substr(0, end);
    text.remove_prefix(end + 1);
    // An empty line or a "\r" makes the whole text fail, so "1.0\r\n" or a blank field never
    // parses.
    if (line.empty() || line.find('\r') != std::string_view::npos)
        return std::nullopt;
    return line;
}

} // namespace

std::optional<UpdateDescription> parseUpdateDescription(std::string_view text)
{
    const auto version = takeLine(text);
    const auto fileName = takeLine(text);
    const auto digest = takeLine(text);
    // The text must be exactly three lines with nothing after them: a missing final "\n" fails in
    // takeLine, and a fourth line leaves text non-empty.
    if (!version || !fileName || !digest || !text.empty())
        return std::nullopt;
    if (digest->size() != DigestDigits || !isLowerHex(*digest))
        return std::nullopt;
    return UpdateDescription{std::string(*version), std::string(*fileName), std::string(*digest)};
}

std::string updateDescriptionText(const UpdateDescription& description)
{
    return description.version + "\n" + description.fileName + "\n" + description.sha256 + "\n";
}

std::string sha256Hex(std::string_view bytes)
{
    std::array<unsigned char, crypto_hash_sha256_BYTES> digest{};
    crypto_hash_sha256(digest.data(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    // sodium_bin2hex writes a terminating NUL, so the buffer gets 65 bytes and the NUL is dropped
    // afterwards.
    std::string hex(DigestDigits + 1, '\0');
    sodium_bin2hex(hex.data(), hex.size(), digest.data(), digest.size());
    hex.pop_back();
    return hex;
}

std::string descriptionAddress(const std::string& downloadAddress)
{
    // A download at A has its description at A.release and its signature at A.release.sig.
    return downloadAddress + ".release";
}

std::string descriptionSignatureAddress(const std::string& downloadAddress)
{
    return descriptionAddress(downloadAddress) + ".sig";
}

} // namespace tessaro::client
