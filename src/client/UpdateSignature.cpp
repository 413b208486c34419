/*
 * Checks a detached Ed25519 signature over downloaded bytes with libsodium, after decoding the
 * publisher's base64 key; every failure returns false.
 */
#include "client/UpdateSignature.h"

#include "util/text/AsciiText.h"

#include <sodium.h>

#include <array>

namespace tessaro::client {

bool verifyUpdateSignature(std::string_view fileBytes, std::string_view signature, std::string_view publicKeyBase64)
{
    // Thread-safe and cheap after the first call.
    if (sodium_init() < 0)
        return false;
    // A signature of any other length is refused before the key is decoded.
    if (signature.size() != crypto_sign_BYTES)
        return false;
    const std::string_view keyText = util::trimAscii(publicKeyBase64);
    std::array<unsigned char, crypto_sign_PUBLICKEYBYTES> key{};
    std::size_t keyLength = 0;
    const char* end = nullptr;
    // No ignore set is passed, so blanks inside the key fail. The key must decode to exactly 32
    // bytes and use up the whole text, so extra characters do not pass.
    if (keyText.empty()
        || sodium_base642bin(key.data(), key.size(), keyText.data(), keyText.size(), nullptr, &keyLength, &end,
                             sodium_base64_VARIANT_ORIGINAL)
               != 0
        || keyLength != key.size() || end != keyText.data() + keyText.size())
        return false;
    return crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(signature.data()),
                                       reinterpret_cast<const unsigned char*>(fileBytes.data()), fileBytes.size(),
                                       key.data())
        == 0;
}

} // namespace tessaro::client
