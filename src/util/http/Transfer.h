#pragma once

#include "util/http/HeaderRules.h"
#include "util/text/Bytes.h"

#include <curl/curl.h>

#include <cstddef>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

// One HTTP exchange on libcurl, shared by the three request operations: what
// goes on the wire is described by a TransferRequest, and runTransfer drives
// the easy handle in a multi handle of its own so a stop request can abandon
// it at once.
namespace tessaro::util {

struct TransferRequest {
    std::string url;                      // as it goes on the wire
    int methodCode = 0;                   // outside 0..7: GET
    Bytes body;                           // sent when non-empty
    std::vector<HeaderLine> headers;      // request headers, in sending order
    std::string userAgent;                // the session's User-Agent; empty: none
    long timeoutMs = 0;                   // per phase; 0 keeps libcurl's own time-outs
    bool followRedirects = true;
    std::optional<std::string> proxy;     // proxy URL; "" direct; nullopt: libcurl's default
    std::vector<HeaderLine> proxyHeaders; // sent to the proxy only
    std::string serverUser, serverPassword;  // basic credentials when the user is non-empty
    std::string proxyUser, proxyPassword;
    bool cookieEngine = false;            // carry cookies across the redirects of this call
};

struct TransferReply {
    CURLcode code = CURLE_OK;
    bool stopped = false;       // abandoned on a stop request
    bool bodyCapped = false;    // the body passed replyBodyCap()
    bool replyBegan = false;    // the final response's header block arrived whole
    std::string headerBlock;    // final response: status line and header lines, each ending CR LF
    Bytes body;                 // the final response's body, as far as it was read
    long statusCode = 0;
    long proxyConnectCode = 0;  // the proxy's reply to CONNECT, when a tunnel was asked for

    bool complete() const { return !stopped && code == CURLE_OK; }
};

/// Runs one exchange on `easy` (reset first) inside `multi`; both stay the
/// caller's. Returns when the exchange ends, fails or `stop` is requested.
TransferReply runTransfer(CURL* easy, CURLM* multi, const TransferRequest& request, std::stop_token stop);

// A reply body larger than this ends the exchange as a read failure, so a
// hostile server cannot exhaust memory. Tests lower it to avoid sending 64 MB.
inline constexpr std::size_t DefaultReplyBodyCap = std::size_t{64} << 20;
void setReplyBodyCap(std::size_t bytes);
std::size_t replyBodyCap();

} // namespace tessaro::util
