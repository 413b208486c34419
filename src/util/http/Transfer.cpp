#include "util/http/Transfer.h"

#include "util/http/ConnectionPool.h"
#include "util/http/CurlHandles.h"
#include "util/http/TlsTrust.h"
#include "util/text/AsciiText.h"

#include <openssl/ssl.h>

#include <algorithm>
#include <atomic>
#include <chrono>

namespace tessaro::util {

namespace {

std::atomic<std::size_t> bodyCap{DefaultReplyBodyCap};
std::atomic<std::chrono::milliseconds::rep> ceilingBound{0};

bool hasHeader(const std::vector<HeaderLine>& lines, std::string_view name)
{
    return std::any_of(lines.begin(), lines.end(),
                       [&](const HeaderLine& line) { return equalNoCase(line.first, name); });
}

// libcurl reads "Name:" as "drop this header" and "Name;" as "send it empty".
std::string curlHeaderLine(const HeaderLine& line)
{
    if (line.second.empty())
        return line.first + ";";
    return line.first + ": " + line.second;
}

using Clock = std::chrono::steady_clock;

// Collects the final response while libcurl reports it. Interim responses
// (100 Continue, a proxy's CONNECT reply, redirects that are followed) are
// dropped: each status line starts the block afresh.
//
// It also watches for a stalled exchange. The first connection (name
// resolution, TCP, TLS, a proxy tunnel) is bounded by libcurl's connect
// time-out; once it is ready the exchange ends when no byte has moved for
// the time-out. The watch stays on across redirects, so a redirect whose
// body never comes cannot hang the call. A live but slow download is left to
// libcurl's low-speed rule and the ceiling (see Transfer.h).
struct Collector {
    CURL* easy = nullptr;
    bool followRedirects = true;
    std::size_t cap = DefaultReplyBodyCap;
    bool expectsBody = true;      // false for HEAD
    Clock::duration stallLimit{}; // zero: no watch
    bool watching = false;        // from the first ready connection on
    Clock::time_point lastActivity{};
    curl_off_t lastUploaded = 0, lastDownloaded = 0;

    std::string headerBlock;
    Bytes body;
    bool inHeaders = false;
    bool hasLocation = false;
    bool replyBegan = false;
    bool capped = false;

    void touch() { lastActivity = Clock::now(); }

    void onConnectionReady()
    {
        watching = true;
        touch();
    }

    void onProgress(curl_off_t downloaded, curl_off_t uploaded)
    {
        if (downloaded != lastDownloaded || uploaded != lastUploaded)
            touch();
        lastDownloaded = downloaded;
        lastUploaded = uploaded;
    }

    bool stalled(Clock::time_point now) const
    {
        return stallLimit > Clock::duration::zero() && watching && now - lastActivity >= stallLimit;
    }

    // How long the loop may sleep before the stall watch must look again.
    long pollMilliseconds(Clock::time_point now) const
    {
        if (stallLimit <= Clock::duration::zero() || !watching)
            return 1000;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(lastActivity + stallLimit - now);
        return std::clamp<long>(static_cast<long>(left.count()) + 1, 1, 1000);
    }

    void onHeaderLine(std::string_view line)
    {
        touch();
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
            line.remove_suffix(1);
        if (line.starts_with("HTTP/")) {
            headerBlock.assign(line).append("\r\n");
            body.clear();
            inHeaders = true;
            hasLocation = false;
            replyBegan = false;
            return;
        }
        if (!inHeaders)
            return; // trailers after a chunked body
        if (!line.empty()) {
            headerBlock.append(line).append("\r\n");
            hasLocation = hasLocation || startsWithNoCase(line, "Location:");
            return;
        }
        inHeaders = false;
        long code = 0;
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &code);
        const bool interim = code < 200;
        const bool followed = followRedirects && hasLocation && code >= 300 && code < 400 && code != 304;
        replyBegan = !interim && !followed;
        if (replyBegan && expectsBody && code != 204 && code != 304)
            reserveForLength();
    }

    // Room for the whole body at once when the reply says its length, so it
    // is not copied as it grows; never more than the cap, and a length that
    // lies costs only address space (pages are touched as bytes arrive).
    void reserveForLength()
    {
        curl_off_t length = -1;
        if (curl_easy_getinfo(easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) != CURLE_OK || length <= 0)
            return;
        body.reserve(static_cast<std::size_t>(std::min<curl_off_t>(length, static_cast<curl_off_t>(cap))));
    }

    bool onBody(const char* data, std::size_t size)
    {
        touch();
        if (size > cap - std::min(cap, body.size())) {
            body.append(data, cap - std::min(cap, body.size()));
            capped = true;
            return false;
        }
        body.append(data, size);
        return true;
    }
};

std::size_t headerCallback(char* data, std::size_t size, std::size_t count, void* user)
{
    static_cast<Collector*>(user)->onHeaderLine(std::string_view(data, size * count));
    return size * count;
}

std::size_t writeCallback(char* data, std::size_t size, std::size_t count, void* user)
{
    // Any count other than the one offered makes libcurl end with CURLE_WRITE_ERROR.
    return static_cast<Collector*>(user)->onBody(data, size * count) ? size * count : 0;
}

int progressCallback(void* user, curl_off_t, curl_off_t downloaded, curl_off_t, curl_off_t uploaded)
{
    static_cast<Collector*>(user)->onProgress(downloaded, uploaded);
    return 0;
}

int connectionReadyCallback(void* user, char*, char*, int, int)
{
    static_cast<Collector*>(user)->onConnectionReady();
    return CURL_PREREQFUNC_OK;
}

// Hands the shared, already parsed certificate store to each TLS context, so
// no call parses the system bundle again.
CURLcode sslContextCallback(CURL*, void* sslContext, void* store)
{
    if (store)
        SSL_CTX_set1_cert_store(static_cast<SSL_CTX*>(sslContext), static_cast<X509_STORE*>(store));
    return CURLE_OK;
}

void applyMethodAndBody(CURL* easy, const TransferRequest& request)
{
    const int method = request.methodCode < 0 || request.methodCode > 7 ? 0 : request.methodCode;
    const bool withBody = !request.body.empty();
    auto attachBody = [&] {
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, request.body.data());
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
    };
    switch (method) {
    case 0: // GET
        if (withBody) {
            attachBody();
            curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, "GET");
        } else {
            curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
        }
        break;
    case 1: // POST, its body possibly empty
        curl_easy_setopt(easy, CURLOPT_POST, 1L);
        attachBody();
        break;
    case 2: // HEAD: no body either way
        curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
        break;
    default: {
        if (withBody)
            attachBody();
        const std::string name(methodName(method));
        curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, name.c_str()); // libcurl copies strings
        break;
    }
    }
}

} // namespace

void setReplyBodyCap(std::size_t bytes)
{
    bodyCap = bytes;
}

std::size_t replyBodyCap()
{
    return bodyCap;
}

bool TransferRequest::sharesConnection() const
{
    return serverUser.empty() && proxyUser.empty() && proxyHeaders.empty();
}

bool TransferRequest::closesConnection() const
{
    return std::any_of(headers.begin(), headers.end(), [](const HeaderLine& line) {
        return util::equalNoCase(line.first, "Connection")
            && util::equalNoCase(util::trim(line.second, util::SpaceAndTab), "close");
    });
}

std::chrono::milliseconds ceilingFor(long timeoutMs)
{
    std::chrono::milliseconds ceiling =
        timeoutMs > 0 ? std::chrono::milliseconds(timeoutMs * CeilingPerTimeout) : DefaultCeiling;
    const std::chrono::milliseconds bound(ceilingBound.load());
    if (bound > std::chrono::milliseconds::zero())
        ceiling = std::min(ceiling, bound);
    return ceiling;
}

void setCeilingBound(std::chrono::milliseconds bound)
{
    ceilingBound = bound.count();
}

CURLM* newTransferMulti()
{
    CURLM* multi = curl_multi_init();
    // Connections a shared exchange hands back go to the pool, whose size
    // libcurl reads from the multi handle of the exchange handing one back.
    if (multi)
        curl_multi_setopt(multi, CURLMOPT_MAXCONNECTS, static_cast<long>(ConnectionPool::idleCap()));
    return multi;
}

TransferReply runTransfer(CURL* easy, CURLM* multi, const TransferRequest& request, std::stop_token stop,
                          CURLSH* share)
{
    TransferReply reply;
    curl_easy_reset(easy);

    Collector collector;
    collector.easy = easy;
    collector.followRedirects = request.followRedirects;
    collector.cap = request.bodyCap > 0 ? std::min(request.bodyCap, replyBodyCap()) : replyBodyCap();
    collector.expectsBody = methodName(request.methodCode) != "HEAD";

    curl_easy_setopt(easy, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    // Abandoning a transfer must not wait for a hanging name resolution.
    curl_easy_setopt(easy, CURLOPT_QUICK_EXIT, 1L);

    applyMethodAndBody(easy, request);

    // The composed lines are all that should go out besides Host and the body
    // framing: switch off the defaults libcurl would add on its own.
    CurlSlist headers;
    for (const HeaderLine& line : request.headers)
        headers.append(curlHeaderLine(line));
    if (!hasHeader(request.headers, "Accept"))
        headers.append("Accept:");
    if (!hasHeader(request.headers, "Content-Type"))
        headers.append("Content-Type:");
    headers.append("Expect:");
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers.get());
    if (!request.userAgent.empty())
        curl_easy_setopt(easy, CURLOPT_USERAGENT, request.userAgent.c_str());

    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(ceilingFor(request.timeoutMs).count()));
    if (request.timeoutMs > 0) {
        curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, request.timeoutMs);
        curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, LowSpeedBytesPerSecond);
        curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, std::max(1L, (request.timeoutMs + 999) / 1000));
        collector.stallLimit = std::chrono::milliseconds(request.timeoutMs);
        curl_easy_setopt(easy, CURLOPT_PREREQFUNCTION, connectionReadyCallback);
        curl_easy_setopt(easy, CURLOPT_PREREQDATA, &collector);
        curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, progressCallback);
        curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &collector);
        curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    }

    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, request.followRedirects ? 1L : 0L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 20L);
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");

    CurlSlist proxyHeaders;
    if (request.proxy) {
        curl_easy_setopt(easy, CURLOPT_PROXY, request.proxy->c_str());
        // A proxy the caller names applies to every host, whatever no_proxy says.
        if (!request.proxy->empty())
            curl_easy_setopt(easy, CURLOPT_NOPROXY, "");
    }
    curl_easy_setopt(easy, CURLOPT_HEADEROPT, CURLHEADER_SEPARATE);
    if (!request.proxyHeaders.empty()) {
        for (const HeaderLine& line : request.proxyHeaders)
            proxyHeaders.append(curlHeaderLine(line));
        curl_easy_setopt(easy, CURLOPT_PROXYHEADER, proxyHeaders.get());
    }
    if (!request.serverUser.empty()) {
        curl_easy_setopt(easy, CURLOPT_USERNAME, request.serverUser.c_str());
        curl_easy_setopt(easy, CURLOPT_PASSWORD, request.serverPassword.c_str());
        curl_easy_setopt(easy, CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_BASIC));
    }
    if (!request.proxyUser.empty()) {
        curl_easy_setopt(easy, CURLOPT_PROXYUSERNAME, request.proxyUser.c_str());
        curl_easy_setopt(easy, CURLOPT_PROXYPASSWORD, request.proxyPassword.c_str());
        curl_easy_setopt(easy, CURLOPT_PROXYAUTH, static_cast<long>(CURLAUTH_BASIC));
    }
    if (request.cookieEngine)
        curl_easy_setopt(easy, CURLOPT_COOKIEFILE, ""); // in memory, gone with the handle

    // The share holds connections, TLS sessions and name lookups, never
    // cookies: those stay with this call.
    if (share && request.sharesConnection()) {
        curl_easy_setopt(easy, CURLOPT_SHARE, share);
        curl_easy_setopt(easy, CURLOPT_MAXAGE_CONN, static_cast<long>(ConnectionPool::IdleTimeout.count()));
    }
    if (request.closesConnection())
        curl_easy_setopt(easy, CURLOPT_FORBID_REUSE, 1L);

    // Certificates are verified against the shared store; libcurl is told of
    // no bundle so that it parses none itself.
    X509StoreRef store = TlsTrust::currentStore();
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(easy, CURLOPT_CAINFO, nullptr);
    curl_easy_setopt(easy, CURLOPT_CAPATH, nullptr);
    curl_easy_setopt(easy, CURLOPT_SSL_CTX_FUNCTION, sslContextCallback);
    curl_easy_setopt(easy, CURLOPT_SSL_CTX_DATA, store.get());

    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, headerCallback);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, &collector);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, writeCallback);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &collector);

    if (curl_multi_add_handle(multi, easy) != CURLM_OK) {
        reply.code = CURLE_FAILED_INIT;
        return reply;
    }
    {
        // Declared after the handles it touches, so it is gone before they are.
        std::stop_callback wake(stop, [multi] { curl_multi_wakeup(multi); });
        int running = 1;
        while (true) {
            if (stop.stop_requested()) {
                reply.stopped = true;
                break;
            }
            if (curl_multi_perform(multi, &running) != CURLM_OK) {
                reply.code = CURLE_FAILED_INIT;
                break;
            }
            if (!running)
                break;
            const Clock::time_point now = Clock::now();
            if (collector.stalled(now)) {
                reply.code = CURLE_OPERATION_TIMEDOUT;
                break;
            }
            if (curl_multi_poll(multi, nullptr, 0, static_cast<int>(collector.pollMilliseconds(now)), nullptr)
                != CURLM_OK) {
                reply.code = CURLE_FAILED_INIT;
                break;
            }
        }
    }
    if (!reply.stopped && reply.code == CURLE_OK) {
        int queued = 0;
        while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
            if (message->msg == CURLMSG_DONE && message->easy_handle == easy)
                reply.code = message->data.result;
        }
    }
    curl_multi_remove_handle(multi, easy);

    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &reply.statusCode);
    curl_easy_getinfo(easy, CURLINFO_HTTP_CONNECTCODE, &reply.proxyConnectCode);
    reply.bodyCapped = collector.capped;
    reply.replyBegan = collector.replyBegan;
    reply.headerBlock = std::move(collector.headerBlock);
    reply.body = std::move(collector.body);
    return reply;
}

} // namespace tessaro::util
