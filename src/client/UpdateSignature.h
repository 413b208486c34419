#pragma once

#include <string_view>

namespace tessaro::client {

/// Whether `signature`, a detached Ed25519 signature of 64 bytes, signs
/// `fileBytes` under the public key `publicKeyBase64` (32 bytes in standard
/// base64, blanks around it ignored). A missing or malformed key or
/// signature never verifies.
bool verifyUpdateSignature(std::string_view fileBytes, std::string_view signature, std::string_view publicKeyBase64);

} // namespace tessaro::client
