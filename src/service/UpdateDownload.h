#pragma once

#include "util/text/Bytes.h"

#include <filesystem>
#include <optional>
#include <string>

namespace tessaro::service {

/// How a download of an update ended.
struct UpdateDownloadResult {
    bool complete = false;
    /// Why it failed: the HTTP status of a reply other than 2xx, the code of
    /// the HTTP client's failure text (701 bad address, 711 not sent, 712 no
    /// reply, 713 broken off), or the system's error number when the file
    /// could not be written. 0 when complete.
    int failureCode = 0;
};

/// Downloads `address` into `target`. The bytes go to a temporary file
/// beside it that is renamed over `target` only when the whole body has
/// arrived and is on the disk, so a failed download never leaves a partial
/// file under the target's name (nor harms a file that was there).
UpdateDownloadResult downloadUpdate(const std::string& address, const std::filesystem::path& target);

/// The address of the detached signature published beside a download.
std::string signatureAddress(const std::string& downloadAddress);

/// Whether the file at `target` is the one the publisher signed: its
/// detached signature is fetched from signatureAddress(`downloadAddress`)
/// and checked against `publicKeyBase64`. Any failure (no key, no
/// signature, an unreadable file) means no.
bool verifyDownloadedUpdate(const std::filesystem::path& target, const std::string& downloadAddress,
                            const std::string& publicKeyBase64);

} // namespace tessaro::service
