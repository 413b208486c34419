/*
 * Fetches an update and checks it against its signed description, and saves it only once its bytes
 * match. fetchUpdateDescription() must run first: it fetches the description and the signature
 * beside the download, verifies the signature over the raw text and only then parses it.
 * downloadVerifiedUpdate() and fileMatchesDescription() then compare a file's SHA-256 with that
 * description, reading the bytes from disk.
 */
#include "client/UpdateDownload.h"

#include "client/UpdateSignature.h"
#include "util/http/HttpClient.h"
#include "util/process/FileDescriptor.h"
#include "util/text/AsciiText.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>

namespace tessaro::client {

namespace {

// Larger files than the HTTP client ever delivers are none of ours.
constexpr std::uintmax_t LargestUpdate = 64u << 20;

// Where a download waits for its check: a hidden name of our own that no
// reply can name, since an update's name never starts with a dot.
constexpr std::string_view PendingPattern = ".tessaro-update-XXXXXX";

// A reply's body bytes with the code of its failure, 0 when it is whole and
// its status is 2xx.
struct FetchedBytes {
    util::Bytes body;
    int failureCode = 0;
};

FetchedBytes fetchBytes(const std::string& address)
{
    util::PageOptions options;
    options.wantReplyBody = true;
    util::PageReply reply = util::fetchPage(address, options);
    FetchedBytes fetched;
    // The status is the leading number of the status text, so "404 Not Found" reports 404; a 2xx
    // reply with a read failure reports that failure's leading number instead.
    const auto status = static_cast<int>(util::leadingDigits(reply.statusText));
    if (status < 200 || status > 299)
        fetched.failureCode = status;
    else if (!reply.readFailure.empty())
        fetched.failureCode = static_cast<int>(util::leadingDigits(reply.readFailure));
    else
        fetched.body = std::move(reply.replyBody);
    return fetched;
}

std::optional<util::Bytes> readWholeFile(const std::filesystem::path& path)
{
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    // Files over 64 MiB (67108864 bytes), or whose size cannot be read, are not read at all.
    if (error || size > LargestUpdate)
        return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    util::Bytes bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad())
        return std::nullopt;
    return bytes;
}

UpdateDownloadResult failedWith(int code)
{
    return {.outcome = UpdateFetchOutcome::FetchFailed, .failureCode = code};
}

} // namespace

FetchedDescription fetchUpdateDescription(const std::string& downloadAddress, const std::string& publicKeyBase64)
{
    const FetchedBytes text = fetchBytes(descriptionAddress(downloadAddress));
    if (text.failureCode != 0)
        return {.result = failedWith(text.failureCode), .description = std::nullopt};
    const UpdateDownloadResult unverified{.outcome = UpdateFetchOutcome::Unverified, .failureCode = 0};
    // Without a public key nothing can verify, so the signature is not even fetched.
    if (util::trimAscii(publicKeyBase64).empty())
        return {.result = unverified, .description = std::nullopt};
    const FetchedBytes signature = fetchBytes(descriptionSignatureAddress(downloadAddress));
    // The signature covers the exact bytes fetched; parsing waits until it has verified.
    if (signature.failureCode != 0 || !verifyUpdateSignature(text.body, signature.body, publicKeyBase64))
        return {.result = unverified, .description = std::nullopt};
    std::optional<UpdateDescription> description = parseUpdateDescription(text.body);
    if (!description)
        return {.result = unverified, .description = std::nullopt};
    return {.result = {.outcome = UpdateFetchOutcome::Verified, .failureCode = 0},
            .description = std::move(description)};
}

UpdateDownloadResult downloadVerifiedUpdate(const std::string& address, const std::filesystem::path& target,
                                            const UpdateDescription& description)
{
    const FetchedBytes fetched = fetchBytes(address);
    if (fetched.failureCode != 0)
        return failedWith(fetched.failureCode);

    // The pending file lives in the target's folder, so the final rename stays within one file
    // system.
    const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : ".";
    std::string pending = (folder / PendingPattern).string();
    // mkstemp creates the file exclusively and readable by its owner alone.
    const int fd = ::mkostemp(pending.data(), O_CLOEXEC);
    if (fd < 0)
        return failedWith(errno != 0 ? errno : EIO);
    const bool written = util::writeAll(fd, fetched.body) && ::fsync(fd) == 0;
    // errno is taken before close(), which could overwrite it.
    const int writeError = errno;
    ::close(fd);
    std::error_code ignored;
    if (!written) {
        std::filesystem::remove(pending, ignored);
        return failedWith(writeError != 0 ? writeError : EIO);
    }

    // The check reads what is on the disk, the bytes that would be started.
    const std::optional<util::Bytes> onDisk = readWholeFile(pending);
    // A mismatch deletes the pending file, so nothing unverified stays under the hidden name or
    // reaches the target.
    if (!onDisk || sha256Hex(*onDisk) != description.sha256) {
        std::filesystem::remove(pending, ignored);
        return {.outcome = UpdateFetchOutcome::Unverified, .failureCode = 0};
    }
    // The owner-only executable mode is set before the rename, so the target never appears without
    // it; rename replaces an existing target.
    if (::chmod(pending.c_str(), S_IRUSR | S_IWUSR | S_IXUSR) != 0 || ::rename(pending.c_str(), target.c_str()) != 0) {
        const int error = errno;
        std::filesystem::remove(pending, ignored);
        return failedWith(error != 0 ? error : EIO);
    }
    util::syncDirectory(folder);
    return {.outcome = UpdateFetchOutcome::Verified, .failureCode = 0};
}

bool fileMatchesDescription(const std::filesystem::path& path, const UpdateDescription& description)
{
    std::error_code error;
    // symlink_status does not follow a link, so a symbolic link at the path counts as no match
    // even when it points at the right bytes.
    if (!std::filesystem::is_regular_file(std::filesystem::symlink_status(path, error)))
        return false;
    const std::optional<util::Bytes> bytes = readWholeFile(path);
    return bytes && sha256Hex(*bytes) == description.sha256;
}

} // namespace tessaro::client
