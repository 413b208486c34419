#pragma once

#include "util/http/HeaderRules.h"
#include "util/text/Bytes.h"

#include <curl/curl.h>

#include <chrono>
#include <cstddef>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

// One HTTP exchange on libcurl, shared by the three request operations: what
// goes on the wire is described by a TransferRequest, and runTransfer drives
// the easy handle in a multi handle of its own so a stop request can abandon
// it at once. The connection itself comes from the process-wide pool
// (ConnectionPool) when the exchange may share one.
namespace tessaro::util {

struct TransferRequest {
    std::string url;                 // as it goes on the wire
    int methodCode = 0;              // outside 0..7: GET
    Bytes body;                      // sent when non-empty
    std::vector<HeaderLine> headers; // request headers, in sending order
    std::string userAgent;           // the session's User-Agent; empty: none
    long timeoutMs = 0;              // per phase; 0 keeps libcurl's own time-outs
    bool followRedirects = true;
    std::optional<std::string> proxy;       // proxy URL; "" direct; nullopt: libcurl's default
    std::vector<HeaderLine> proxyHeaders;   // sent to the proxy only
    std::string serverUser, serverPassword; // basic credentials when the user is non-empty
    std::string proxyUser, proxyPassword;
    bool cookieEngine = false; // carry cookies across the redirects of this call
    std::size_t bodyCap = 0;   // a smaller cap than replyBodyCap() for this call; 0: none

    /// Whether the exchange may travel a pooled connection. One that carries
    /// credentials keeps a connection of its own, closed when it ends: a proxy
    /// tunnel opened with one caller's proxy credentials must never carry
    /// another caller's request.
    bool sharesConnection() const;
    /// Whether the request asks the server to close the connection after the
    /// reply ("Connection: close"); the connection is then never reused.
    bool closesConnection() const;
};

struct TransferReply {
    CURLcode code = CURLE_OK;
    bool stopped = false;    // abandoned on a stop request
    bool bodyCapped = false; // the body passed replyBodyCap()
    bool replyBegan = false; // the final response's header block arrived whole
    std::string headerBlock; // final response: status line and header lines, each ending CR LF
    Bytes body;              // the final response's body, as far as it was read
    long statusCode = 0;
    long proxyConnectCode = 0; // the proxy's reply to CONNECT, when a tunnel was asked for

    bool complete() const { return !stopped && code == CURLE_OK; }
};

/// Runs one exchange on `easy` (reset first) inside `multi`; both stay the
/// caller's. With a `share` (see ConnectionPool) the exchange takes and
/// returns its connection there when request.sharesConnection(); the share
/// must outlive `easy`. Returns when the exchange ends, fails or `stop` is
/// requested.
TransferReply runTransfer(CURL* easy, CURLM* multi, const TransferRequest& request, std::stop_token stop,
                          CURLSH* share = nullptr);

/// A multi handle for one exchange, or null; it keeps at most the pool's idle
/// cap of connections.
CURLM* newTransferMulti();

// A reply body larger than this ends the exchange as a read failure, so a
// hostile server cannot exhaust memory. Tests lower it to avoid sending 64 MB.
inline constexpr std::size_t DefaultReplyBodyCap = std::size_t{64} << 20;
void setReplyBodyCap(std::size_t bytes);
std::size_t replyBodyCap();

// Time limits of an exchange with a per-phase time-out T (timeoutMs):
//  - the first connection must be ready within T;
//  - then it ends when nothing moved for T (silence), and when fewer than
//    LowSpeedBytesPerSecond arrived on average over T (a site that drips);
//  - and it always ends within its ceiling, CeilingPerTimeout times T.
// An exchange that keeps libcurl's own time-outs (timeoutMs 0) has only the
// ceiling, DefaultCeiling. A time-out after the reply began is a body that
// broke off; before, no reply came.
inline constexpr long LowSpeedBytesPerSecond = 1024;
inline constexpr long CeilingPerTimeout = 10;
inline constexpr std::chrono::milliseconds DefaultCeiling = std::chrono::minutes(10);
std::chrono::milliseconds ceilingFor(long timeoutMs);
// Tests lower every ceiling to this bound, to see one within a second or two;
// zero restores the rule above.
void setCeilingBound(std::chrono::milliseconds bound);

} // namespace tessaro::util
