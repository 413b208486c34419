#pragma once

#include "client/UpdateDescription.h"

#include <filesystem>
#include <optional>
#include <string>

namespace tessaro::client {

/// How fetching the description of an update or the update itself ended.
enum class UpdateFetchOutcome : int {
    /// Fetched and checked.
    Verified,
    /// Not fetched: see failureCode.
    FetchFailed,
    /// Fetched but not the publisher's: unsigned, altered, or signed for
    /// another name or version.
    Unverified,
};

/// The outcome, and for FetchFailed why: the HTTP status of a reply other
/// than 2xx, the code of the HTTP client's failure text (701 bad address,
/// 711 not sent, 712 no reply, 713 broken off), or the system's error
/// number when the file could not be written.
struct UpdateDownloadResult {
    UpdateFetchOutcome outcome = UpdateFetchOutcome::FetchFailed;
    int failureCode = 0;
};

/// The signed description of the download at `downloadAddress`, fetched
/// together with its signature and checked against `publicKeyBase64`.
struct FetchedDescription {
    UpdateDownloadResult result;
    /// Set when result.outcome is Verified.
    std::optional<UpdateDescription> description;
};
FetchedDescription fetchUpdateDescription(const std::string& downloadAddress, const std::string& publicKeyBase64);

/// Downloads `address` into a new private file in the folder of `target`
/// (mode 0600, created exclusively), checks its bytes against `description`
/// there, and only then makes it executable by its owner and renames it to
/// `target`. A file that fails the check, or a download that breaks off, is
/// deleted: nothing under the target's or any other existing name changes.
UpdateDownloadResult downloadVerifiedUpdate(const std::string& address, const std::filesystem::path& target,
                                            const UpdateDescription& description);

/// Whether `path` is a regular file (not a link) whose bytes have the
/// digest of `description`.
bool fileMatchesDescription(const std::filesystem::path& path, const UpdateDescription& description);

} // namespace tessaro::client
