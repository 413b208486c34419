#pragma once

#include "util/text/Bytes.h"

#include <memory>
#include <optional>
#include <stop_token>
#include <string>

// Every web exchange of the program goes through these three calls. Each is
// one self-contained, synchronous exchange: no cookie store, nothing of the
// caller's kept afterwards. Only the transport is shared: open connections,
// TLS sessions and name lookups are kept process-wide and reused by later
// calls on any thread (a bounded pool; calls with credentials keep their
// connections apart). Failures are values in the reply, never exceptions. A
// stop request on the token abandons a transfer in flight at once, closes its
// connection, and the call returns as a failure.
namespace tessaro::util {

/// Request methods by code; a code outside 0..7 selects GET.
enum MethodCode : int { Get = 0, Post = 1, Head = 2, Put = 3, Options = 4, Delete = 5, Trace = 6, Connect = 7 };

struct PageOptions {
    int methodCode = Get;
    std::string bodyText;     // sent as GB18030 bytes
    std::string cookies;      // Cookie text to send; empty: none
    std::string extraHeaders; // header lines joined by CR LF
    bool noRedirect = false;  // return a redirect reply itself
    std::string serverUser, serverPassword;
    std::string proxy; // host:port
    std::string proxyUser, proxyPassword;
    int timeoutSeconds = 0; // per phase; 0 or less: 30 s
    bool mergeReplyCookies = true;
    bool completeHeaders = true; // add the default lines that are missing
    Bytes bodyBytes;             // sent instead of bodyText when non-empty
    bool normalizeNames = true;
    bool wantReplyBody = false; // also return the raw body bytes in replyBody;
                                // without it a page is held once, as text
};

struct PageReply {
    std::string text;           // decoded body; empty on any failure
    std::string statusText;     // "200 OK", or a "7xx …" failure message
    std::string readFailure;    // "713 读取数据失败!" when the body broke off or passed the
                                // size cap; the reply read so far is then returned as usual
    std::string replyHeaders;   // status line and header lines, CR LF separated
    std::string redirectTarget; // the Location header's value
    std::string cookies;        // the caller's cookies, rewritten by the merge
    std::string replyCookies;   // cookies the reply set, or the merged cookies
    Bytes replyBody;            // raw body bytes, when PageOptions::wantReplyBody
};

/// A request object that keeps its settings and connection between fetchData
/// calls that pass it; made empty, filled by the first call that uses it.
/// One call at a time may use it.
class ReusableRequest {
public:
    ReusableRequest();
    ~ReusableRequest();
    ReusableRequest(const ReusableRequest&) = delete;
    ReusableRequest& operator=(const ReusableRequest&) = delete;
    struct Handle;
    Handle& handle() { return *handle_; }

private:
    std::unique_ptr<Handle> handle_;
};

struct DataOptions {
    int methodCode = Get;
    std::string bodyText;               // sent as UTF-8 bytes
    std::optional<std::string> cookies; // whether the caller passed it matters
    std::string extraHeaders;
    bool noRedirect = false;
    Bytes bodyBytes;
    std::string proxy;      // empty: the library's default
    int timeoutSeconds = 0; // -1 library default; 0 or less 15 s
    std::string proxyUser, proxyPassword;
    int proxyAuthMode = 1; // 0 server, 1 proxy (+ Proxy-Authorization)
    ReusableRequest* reuseRequest = nullptr;
    bool mergeReplyCookies = true;
    bool completeHeaders = true;
    bool normalizeNames = true;
    std::size_t maxBodyBytes = 0; // a longer body fails the call; 0: the process-wide cap
};

struct DataReply {
    Bytes body;               // empty when the exchange failed
    int statusCode = 0;       // 0 when the exchange failed
    std::string replyHeaders; // header lines without the status line
    std::string cookies;      // the caller's cookies after the merge
    std::string replyCookies;
};

struct BasicOptions {
    int methodCode = Get;
    std::string bodyText; // sent as GB18030 bytes, never for GET
    std::optional<std::string> cookies;
    std::string extraHeaders;
    bool noRedirect = false;
    Bytes bodyBytes;
    std::string proxy;
    bool mergeReplyCookies = true;
    bool completeHeaders = true;
    bool normalizeNames = true;
    bool socksProxy = false;
    int timeoutSeconds = 0; // per phase, as fetchPage's; 0: 30 s
};

struct BasicReply {
    Bytes body;
    std::string replyHeaders; // status line and headers; empty past 5000 bytes
    std::string cookies;
    std::string replyCookies;
};

/// A web page as program text, decoded from the charset it declares. Only
/// http and https URLs; a failure leaves text empty and puts its "7xx"
/// message in statusText (701 bad URL, 711 request not sent, 712 no reply).
PageReply fetchPage(const std::string& url, const PageOptions& options = {}, std::stop_token stop = {});

/// Reply bytes with the numeric status; a failed exchange gives an empty
/// body, status 0 and no headers. Without a proxy option the environment's
/// proxy settings apply.
DataReply fetchData(const std::string& url, const DataOptions& options = {}, std::stop_token stop = {});

/// Reply bytes of a plain exchange; a URL without scheme is taken as http.
/// It keeps the stall rule of the other calls (a peer that accepts and then
/// stays silent ends it after the time-out). Empty when no connection could
/// be made or no reply came.
BasicReply fetchBasic(const std::string& url, const BasicOptions& options = {}, std::stop_token stop = {});

/// Names an extra certificate authority (a PEM file) to trust besides the
/// system's, for company networks and tests; empty for none. Process-wide;
/// the front ends set it from the TlsCaFile setting.
void setExtraCaFile(const std::string& path);
std::string extraCaFile();

/// Closes every kept connection and forgets TLS sessions and name lookups;
/// calls in flight finish on their connections, which close as they end.
void closeIdleConnections();

/// Starts the one-time set-up of the certificate store on a thread of its
/// own, so the first HTTPS request does not wait for the system bundle to be
/// parsed. Optional; front ends call it at start. Setting an extra authority
/// starts it too.
void prepareHttpClient();

/// The front ends' start: trusts `extraCaFile` besides the system's
/// authorities when it is not empty (the TlsCaFile setting), and prepares the
/// certificate store either way.
void prepareHttpClient(const std::string& extraCaFile);

} // namespace tessaro::util
