#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tessaro::server {

/// Finds where one HTTP/1.1 request ends in the bytes a connection has sent,
/// before any handler sees it: the request line and headers, counted and
/// sized as they come, then the body by its Content-Length or its chunks
/// (decoded here, so a handler gets the plain body). Bytes past the request
/// stay for the next one. The framing is strict where a lenient reading
/// would let two readers disagree on where a request ends: a header name
/// with blanks or other characters than a token's, a folded header line, a
/// line without CR LF, two Content-Lengths, a Content-Length beside a
/// Transfer-Encoding or a transfer coding other than "chunked" alone are
/// refused.
class RequestFramer {
public:
    struct Limits {
        std::size_t maxRequestLine = 8192 + 64; ///< longer: 414
        std::size_t maxHeaderBytes = 32768;     ///< header lines (trailers too) together; past it 431
        std::size_t maxHeaderCount = 100;       ///< header lines (trailers too); past it 431
        std::size_t maxBodyBytes = 1 << 20;     ///< past it 413
    };

    enum class Progress {
        NeedMore, ///< the request is not complete yet
        Complete, ///< head() and body() hold one request
        Refused,  ///< the request breaks a bound or cannot be framed: refusal()
    };

    enum class Refusal {
        None,
        Malformed,          ///< 400
        RequestLineTooLong, ///< 414
        HeadersTooLarge,    ///< 431: too many header lines or too many bytes of them
        BodyTooLarge,       ///< 413
        UnknownCoding,      ///< 501: a transfer coding other than chunked
    };

    explicit RequestFramer(Limits limits) : limits_(limits) {}

    /// Adds bytes received and frames as far as they go.
    Progress feed(std::string_view bytes);
    /// Frames the bytes kept from before (after takeRequest(), the next
    /// request's beginning).
    Progress advance();

    /// Whether some byte of the current request has arrived.
    bool started() const { return stage_ != Stage::RequestLine || !pending_.empty(); }
    /// Whether the head is complete and the body is being read.
    bool readingBody() const
    {
        return stage_ != Stage::RequestLine && stage_ != Stage::Headers && stage_ != Stage::Done;
    }
    /// The head had "Expect: 100-continue" on HTTP/1.1, and a body follows.
    bool expectsContinue() const { return expectsContinue_ && readingBody(); }
    Refusal refusal() const { return refusal_; }

    /// The request line and header lines as sent (blank lines before the
    /// request line left out), ending with the empty line.
    const std::string& head() const { return head_; }
    /// The body, decoded when it came in chunks.
    const std::string& body() const { return body_; }
    bool chunked() const { return chunked_; }
    /// The target's path (without its query), as the request line gives it.
    std::string_view path() const;
    /// Bytes kept beyond the request.
    std::size_t pendingBytes() const { return pending_.size(); }

    /// Hands over the complete request and starts on the next one, keeping
    /// the bytes that came after it.
    void takeRequest(std::string& head, std::string& body);

private:
    enum class Stage { RequestLine, Headers, FixedBody, ChunkSize, ChunkData, ChunkEnd, Trailers, Done };

    Progress refuse(Refusal refusal);
    Progress headerLine(std::string_view line);
    Progress endOfHead();
    Progress trailerLine(std::string_view line);
    // The next line ending in LF from `offset_`, or an empty view.
    bool nextLine(std::string_view& line);

    Limits limits_;
    Stage stage_ = Stage::RequestLine;
    Refusal refusal_ = Refusal::None;
    std::string pending_;    // received and not yet consumed
    std::size_t offset_ = 0; // consumed prefix of pending_
    std::string head_;
    std::string body_;
    std::size_t headerBytes_ = 0;
    std::size_t headerCount_ = 0;
    std::size_t contentLengths_ = 0;
    std::uint64_t contentLength_ = 0;
    std::size_t transferEncodings_ = 0;
    bool chunkedCoding_ = false;
    bool chunked_ = false;
    bool http10_ = false;
    bool expectsContinue_ = false;
    std::uint64_t chunkLeft_ = 0;
};

} // namespace tessaro::server
