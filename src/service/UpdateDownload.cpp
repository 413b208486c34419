/*
 * Fetches an update and its detached signature over HTTP and checks one against the other.
 * fetchBytes reduces a reply to its body or a failure code. downloadUpdate writes a good body
 * atomically to the target. verifyDownloadedUpdate reads the written file back, capped at
 * LargestUpdate, and checks it against the signature fetched from the download address with ".sig"
 * appended.
 */
#include "service/UpdateDownload.h"

#include "app/AtomicFile.h"
#include "service/UpdateSignature.h"
#include "util/http/HttpClient.h"
#include "util/text/AsciiText.h"

#include <cerrno>
#include <fstream>
#include <iterator>

namespace tessaro::service {

namespace {

// Larger files than the HTTP client ever delivers are none of ours.
constexpr std::uintmax_t LargestUpdate = 64u << 20;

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
    // For a status text of "200 OK" the status is 200. Any status outside 200 to 299 becomes the
    // failure code itself.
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
    // A size error, or a file over 64 MiB, is refused before anything is read.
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

} // namespace

UpdateDownloadResult downloadUpdate(const std::string& address, const std::filesystem::path& target)
{
    const FetchedBytes fetched = fetchBytes(address);
    if (fetched.failureCode != 0)
        return {.complete = false, .failureCode = fetched.failureCode};
    // errno is cleared first so a stale value is not taken for the write's failure. A write that
    // fails without setting errno reports EIO.
    errno = 0;
    if (!app::writeFileAtomically(target, fetched.body))
        return {.complete = false, .failureCode = errno != 0 ? errno : EIO};
    return {.complete = true, .failureCode = 0};
}

std::string signatureAddress(const std::string& downloadAddress)
{
    return downloadAddress + ".sig";
}

bool verifyDownloadedUpdate(const std::filesystem::path& target, const std::string& downloadAddress,
                            const std::string& publicKeyBase64)
{
    if (util::trimAscii(publicKeyBase64).empty())
        return false;
    const FetchedBytes signature = fetchBytes(signatureAddress(downloadAddress));
    if (signature.failureCode != 0)
        return false;
    const std::optional<util::Bytes> file = readWholeFile(target);
    return file && verifyUpdateSignature(*file, signature.body, publicKeyBase64);
}

} // namespace tessaro::service
