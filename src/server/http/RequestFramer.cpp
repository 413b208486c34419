/*
 * Frames HTTP/1.x requests incrementally as a state machine: request line, headers, then either a
 * fixed body or chunk size, chunk data, chunk end and trailers, until Done. Each stage consumes
 * from offset_, and advance erases the consumed prefix before it returns. A refusal is sticky,
 * because feed and advance return Refused without reading once refusal_ is set, and takeRequest
 * does not clear it.
 */
#include "server/http/RequestFramer.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace tessaro::server {

namespace {

// A chunk-size line longer than this (its extensions included) is refused.
constexpr std::size_t MaxChunkSizeLine = 1024;

// ASCII-only, case-insensitive comparison that does not depend on the locale; header names and the
// values chunked and 100-continue are matched with it.
bool sameLetters(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
               return lower(x) == lower(y);
           });
}

bool isTokenCharacter(char c)
{
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return true;
    return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

std::string_view trimmedBlanks(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

// Only the byte before the last is checked, because every line here comes from nextLine, which
// always ends it with LF.
bool endsWithCrLfPair(std::string_view line)
{
    return line.size() >= 2 && line[line.size() - 2] == '\r';
}

} // namespace

RequestFramer::Progress RequestFramer::refuse(Refusal refusal)
{
    refusal_ = refusal;
    return Progress::Refused;
}

bool RequestFramer::nextLine(std::string_view& line)
{
    // The returned line includes its LF; with no LF yet, offset_ stays put, so the partial line is
    // read again once more bytes arrive.
    const std::size_t end = pending_.find('\n', offset_);
    if (end == std::string::npos)
        return false;
    line = std::string_view(pending_).substr(offset_, end + 1 - offset_);
    offset_ = end + 1;
    return true;
}

RequestFramer::Progress RequestFramer::feed(std::string_view bytes)
{
    if (refusal_ != Refusal::None)
        return Progress::Refused;
    pending_.append(bytes);
    return advance();
}

RequestFramer::Progress RequestFramer::advance()
{
    if (refusal_ != Refusal::None)
        return Progress::Refused;
    Progress progress = Progress::NeedMore;
    std::string_view line;
    while (progress == Progress::NeedMore) {
        const std::size_t available = pending_.size() - offset_;
        if (stage_ == Stage::RequestLine) {
            if (!nextLine(line)) {
                // An unfinished line already past the bound is refused now, rather than buffered
                // until its LF comes.
                if (available > limits_.maxRequestLine)
                    progress = refuse(Refusal::RequestLineTooLong);
                break;
            }
            // Blank lines before a request are left out, as a client may
            // send one after a body.
            if (line == "\r\n")
                continue;
            if (line.size() > limits_.maxRequestLine)
                progress = refuse(Refusal::RequestLineTooLong);
            else if (!endsWithCrLfPair(line))
                progress = refuse(Refusal::Malformed);
            else {
                head_.assign(line);
                http10_ = line.ends_with(" HTTP/1.0\r\n");
                stage_ = Stage::Headers;
            }
        } else if (stage_ == Stage::Headers || stage_ == Stage::Trailers) {
            if (!nextLine(line)) {
                // Counting the unfinished line too keeps one endless header line from growing
                // pending_ past the header bound.
                if (headerBytes_ + available > limits_.maxHeaderBytes)
                    progress = refuse(Refusal::HeadersTooLarge);
                break;
            }
            // Trailer lines add to the same byte and line totals as the headers, since only
            // takeRequest resets headerBytes_ and headerCount_.
            headerBytes_ += line.size();
            if (headerBytes_ > limits_.maxHeaderBytes)
                progress = refuse(Refusal::HeadersTooLarge);
            else if (stage_ == Stage::Headers)
                progress = headerLine(line);
            else
                progress = trailerLine(line);
        } else if (stage_ == Stage::FixedBody || stage_ == Stage::ChunkData) {
            const std::size_t take = static_cast<std::size_t>(std::min<std::uint64_t>(chunkLeft_, available));
            if (take == 0)
                break;
            body_.append(pending_, offset_, take);
            offset_ += take;
            chunkLeft_ -= take;
            if (chunkLeft_ == 0)
                stage_ = stage_ == Stage::FixedBody ? Stage::Done : Stage::ChunkEnd;
        } else if (stage_ == Stage::ChunkEnd) {
            if (available < 2)
                break;
            if (pending_.compare(offset_, 2, "\r\n") != 0)
                progress = refuse(Refusal::Malformed);
            offset_ += 2;
            stage_ = Stage::ChunkSize;
        } else if (stage_ == Stage::ChunkSize) {
            if (!nextLine(line)) {
                if (available > MaxChunkSizeLine)
                    progress = refuse(Refusal::Malformed);
                break;
            }
            if (line.size() > MaxChunkSizeLine || !endsWithCrLfPair(line)) {
                progress = refuse(Refusal::Malformed);
                break;
            }
            line.remove_suffix(2);
            // Counts the leading hex digits; after them only blanks and an extension starting with
            // ';' may follow, and the extension is ignored. Example: "1a;x=y" gives 2 digits and
            // size 26.
            const std::size_t digits =
                std::find_if_not(line.begin(), line.end(),
                                 [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); })
                - line.begin();
            std::string_view rest = trimmedBlanks(line.substr(digits));
            if (digits == 0 || (!rest.empty() && rest.front() != ';')) {
                progress = refuse(Refusal::Malformed);
                break;
            }
            std::uint64_t size = 0;
            // At most 15 hex digits keep size below 2^60, so neither from_chars nor the sum with
            // the body size can overflow; an oversized chunk is refused before any of its data is
            // read.
            if (digits > 15 || std::from_chars(line.data(), line.data() + digits, size, 16).ec != std::errc()
                || body_.size() + size > limits_.maxBodyBytes) {
                progress = refuse(Refusal::BodyTooLarge);
                break;
            }
            chunkLeft_ = size;
            stage_ = size == 0 ? Stage::Trailers : Stage::ChunkData;
        } else {
            // Done: the loop leaves with Complete, and any bytes past the request stay in
            // pending_.
            progress = Progress::Complete;
        }
    }
    pending_.erase(0, offset_);
    offset_ = 0;
    return progress;
}

RequestFramer::Progress RequestFramer::headerLine(std::string_view line)
{
    if (line == "\r\n")
        return endOfHead();
    if (++headerCount_ > limits_.maxHeaderCount)
        return refuse(Refusal::HeadersTooLarge);
    head_.append(line);
    if (!endsWithCrLfPair(line) || line.front() == ' ' || line.front() == '\t')
        return refuse(Refusal::Malformed);
    line.remove_suffix(2);
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos || colon == 0
        || !std::all_of(line.begin(), line.begin() + static_cast<std::ptrdiff_t>(colon), isTokenCharacter))
        return refuse(Refusal::Malformed);
    const std::string_view name = line.substr(0, colon);
    const std::string_view value = trimmedBlanks(line.substr(colon + 1));
    if (sameLetters(name, "Content-Length")) {
        // Every Content-Length is counted, even one that repeats the same value, so a second one
        // is refused in endOfHead.
        ++contentLengths_;
        if (value.empty() || !std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return refuse(Refusal::Malformed);
        // A value with more than 18 digits, or one too large for uint64, becomes UINT64_MAX, which
        // endOfHead then compares with maxBodyBytes; 18 decimal digits always fit.
        if (value.size() > 18
            || std::from_chars(value.data(), value.data() + value.size(), contentLength_).ec != std::errc())
            contentLength_ = UINT64_MAX;
    } else if (sameLetters(name, "Transfer-Encoding")) {
        ++transferEncodings_;
        // Only the exact value chunked, in any letter case, counts; "gzip, chunked" leaves
        // chunkedCoding_ false and is refused later as UnknownCoding.
        chunkedCoding_ = sameLetters(value, "chunked");
    } else if (sameLetters(name, "Expect")) {
        expectsContinue_ = sameLetters(value, "100-continue");
    }
    return Progress::NeedMore;
}

RequestFramer::Progress RequestFramer::endOfHead()
{
    head_.append("\r\n");
    if (http10_)
        expectsContinue_ = false;
    // Transfer-Encoding is judged first: with it, any Content-Length or an HTTP/1.0 request line
    // is Malformed, and only a single chunked coding is framed.
    if (transferEncodings_ > 0) {
        if (http10_ || contentLengths_ > 0)
            return refuse(Refusal::Malformed);
        if (transferEncodings_ > 1 || !chunkedCoding_)
            return refuse(Refusal::UnknownCoding);
        chunked_ = true;
        stage_ = Stage::ChunkSize;
        return Progress::NeedMore;
    }
    if (contentLengths_ > 1)
        return refuse(Refusal::Malformed);
    if (contentLength_ > limits_.maxBodyBytes)
        return refuse(Refusal::BodyTooLarge);
    chunkLeft_ = contentLength_;
    stage_ = contentLength_ > 0 ? Stage::FixedBody : Stage::Done;
    return Progress::NeedMore;
}

RequestFramer::Progress RequestFramer::trailerLine(std::string_view line)
{
    if (line == "\r\n") {
        stage_ = Stage::Done;
        return Progress::NeedMore;
    }
    if (++headerCount_ > limits_.maxHeaderCount)
        return refuse(Refusal::HeadersTooLarge);
    // A trailer line needs only CR LF and a colon; it counts toward the bounds but is kept neither
    // in head_ nor anywhere else.
    if (!endsWithCrLfPair(line) || line.find(':') == std::string_view::npos)
        return refuse(Refusal::Malformed);
    // Trailer fields are read past and dropped.
    return Progress::NeedMore;
}

std::string_view RequestFramer::path() const
{
    std::string_view line(head_);
    // Example: "GET /a/b?x=1 HTTP/1.1" yields "/a/b"; the smaller of the two positions ends the
    // path, and npos for both keeps the rest of the line.
    line = line.substr(0, line.find("\r\n"));
    const std::size_t start = line.find(' ');
    if (start == std::string_view::npos)
        return {};
    line.remove_prefix(start + 1);
    return line.substr(0, std::min(line.find(' '), line.find('?')));
}

void RequestFramer::takeRequest(std::string& head, std::string& body)
{
    head = std::move(head_);
    body = std::move(body_);
    // The strings are cleared after the moves so the next request starts empty; pending_ is kept
    // because it may hold the next request's first bytes.
    head_.clear();
    body_.clear();
    stage_ = Stage::RequestLine;
    headerBytes_ = 0;
    headerCount_ = 0;
    contentLengths_ = 0;
    contentLength_ = 0;
    transferEncodings_ = 0;
    chunkedCoding_ = false;
    chunked_ = false;
    http10_ = false;
    expectsContinue_ = false;
    chunkLeft_ = 0;
}

} // namespace tessaro::server
