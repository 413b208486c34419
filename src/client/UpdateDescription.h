#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tessaro::client {

/// What the publisher signs about a release: its version, the file name it
/// is saved under and the SHA-256 of its bytes. Published beside the
/// download as the address plus ".release", with its detached Ed25519
/// signature as the address plus ".release.sig", so a signature binds the
/// version and the name as well as the bytes: a service cannot pass an older
/// signed build off as new, nor have a signed build saved under another name.
struct UpdateDescription {
    std::string version;
    std::string fileName;
    /// 64 lower-case hexadecimal digits.
    std::string sha256;
};

/// The text form: exactly "version\nfile name\nsha256\n", the digest in
/// lower-case hexadecimal. Anything else (other line ends, extra lines,
/// blanks, an empty field, a digest of another form) is no description.
std::optional<UpdateDescription> parseUpdateDescription(std::string_view text);
std::string updateDescriptionText(const UpdateDescription& description);

/// The SHA-256 of `bytes` in lower-case hexadecimal.
std::string sha256Hex(std::string_view bytes);

/// Where the description of a download and its signature are published.
std::string descriptionAddress(const std::string& downloadAddress);
std::string descriptionSignatureAddress(const std::string& downloadAddress);

} // namespace tessaro::client
