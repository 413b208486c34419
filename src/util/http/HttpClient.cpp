#include "util/http/HttpClient.h"

#include "util/http/BasicUrl.h"
#include "util/http/ConnectionPool.h"
#include "util/http/CookieRules.h"
#include "util/http/CurlHandles.h"
#include "util/http/HeaderRules.h"
#include "util/http/ProxyRules.h"
#include "util/http/ReplyRules.h"
#include "util/http/RequestGate.h"
#include "util/http/TlsTrust.h"
#include "util/http/Transfer.h"
#include "util/http/WireUrl.h"
#include "util/text/Charset.h"

namespace tessaro::util {

namespace {

constexpr const char* NoHttpService = "700 当前系统不支持WinHttp服务!";
constexpr const char* BadUrl = "701 解析URL地址失败!";
constexpr const char* NoSession = "702 创建WinHttp会话失败!";
constexpr const char* NoConnection = "703 创建WinHttp连接失败!";
constexpr const char* SendFailed = "711 发送请求失败!";
constexpr const char* NoReply = "712 服务器未响应!";
constexpr const char* ReadFailed = "713 读取数据失败!";

// Where an exchange that did not complete broke down, in fetchPage's stages.
enum class FailedStage { Send, Reply, Read };

FailedStage failedStage(const TransferReply& reply)
{
    if (reply.stopped)
        return FailedStage::Reply;
    if (reply.bodyCapped)
        return FailedStage::Read;
    // A proxy that refused the tunnel: the request never went out.
    if (reply.proxyConnectCode >= 300)
        return FailedStage::Send;
    switch (reply.code) {
    // The request never reached a server that could answer it: name
    // resolution, connecting, the proxy, TLS and certificates, and a
    // redirect that was refused (bad protocol or too many).
    case CURLE_FAILED_INIT:
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
    case CURLE_INTERFACE_FAILED:
    case CURLE_TOO_MANY_REDIRECTS:
    case CURLE_SEND_ERROR:
    case CURLE_SEND_FAIL_REWIND:
    case CURLE_LOGIN_DENIED:
    case CURLE_PROXY:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_ENGINE_INITFAILED:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_CLIENTCERT:
        return FailedStage::Send;
    // Time-outs, a connection closed early, a garbled reply: a body that had
    // begun broke off, otherwise no reply came.
    default:
        return reply.replyBegan ? FailedStage::Read : FailedStage::Reply;
    }
}

// Credentials and other text the program hands to a server as bytes go out
// in GB18030, as every text of fetchPage and fetchBasic does.
std::string wireText(const std::string& text)
{
    return toGb18030(text);
}

long pageTimeoutMs(int timeoutSeconds)
{
    return timeoutSeconds > 0 ? timeoutSeconds * 1000L : 30000L;
}

long dataTimeoutMs(int timeoutSeconds)
{
    if (timeoutSeconds == -1)
        return 0; // libcurl's own time-outs
    return timeoutSeconds > 0 ? timeoutSeconds * 1000L : 15000L;
}

// The header block without its status line, as fetchData reports it.
std::string headersWithoutStatusLine(const std::string& block)
{
    const auto end = block.find("\r\n");
    return end == std::string::npos ? std::string() : block.substr(end + 2);
}

bool isGetMethod(int methodCode)
{
    return methodName(methodCode) == "GET";
}

// The handles of one exchange. The lease comes first, so the share it holds
// outlives the easy handle attached to it.
struct CallHandles {
    ConnectionPool::Lease lease = ConnectionPool::acquire();
    CurlEasy easy{curl_easy_init()};
    CurlMulti multi{newTransferMulti()};

    TransferReply run(const TransferRequest& request, std::stop_token stop)
    {
        return runTransfer(easy.get(), multi.get(), request, std::move(stop), lease.handle());
    }
};

} // namespace

struct ReusableRequest::Handle {
    CurlEasy easy;
    CurlMulti multi; // holds the connection kept between calls
};

ReusableRequest::ReusableRequest() : handle_(std::make_unique<Handle>())
{
}
ReusableRequest::~ReusableRequest() = default;

PageReply fetchPage(const std::string& url, const PageOptions& options, std::stop_token stop)
{
    PageReply reply;
    reply.cookies = options.cookies;
    if (!curlReady()) {
        reply.statusText = NoHttpService;
        return reply;
    }
    const std::string target = wireUrl(url);
    if (!isHttpUrl(target)) {
        reply.statusText = BadUrl;
        return reply;
    }
    if (!passesThreadRequestGate(url, stop)) {
        reply.statusText = SendFailed;
        return reply;
    }
    CallHandles call;
    if (!call.easy) {
        reply.statusText = NoSession;
        return reply;
    }
    if (!call.multi) {
        reply.statusText = NoConnection;
        return reply;
    }

    TransferRequest request;
    request.url = target;
    request.methodCode = options.methodCode;
    request.body = options.bodyBytes.empty() ? toGb18030(options.bodyText) : options.bodyBytes;
    request.headers =
        splitHeaderLines(composePageHeaders(options.extraHeaders, options.methodCode, options.completeHeaders,
                                            options.normalizeNames, options.cookies));
    request.timeoutMs = pageTimeoutMs(options.timeoutSeconds);
    request.followRedirects = !options.noRedirect;
    request.proxy =
        options.proxy.empty() ? std::string() : transportProxyFor(pageProxyEntry(options.proxy, url), target);
    if (!options.serverUser.empty() && !options.serverPassword.empty()) {
        request.serverUser = wireText(options.serverUser);
        request.serverPassword = wireText(options.serverPassword);
    }
    if (!request.proxy->empty() && !options.proxyUser.empty() && !options.proxyPassword.empty()) {
        request.proxyUser = wireText(options.proxyUser);
        request.proxyPassword = wireText(options.proxyPassword);
    }
    request.cookieEngine = !options.cookies.empty();

    TransferReply transfer = call.run(request, stop);
    if (!transfer.complete()) {
        switch (failedStage(transfer)) {
        case FailedStage::Send:
            reply.statusText = SendFailed;
            return reply;
        case FailedStage::Reply:
            reply.statusText = NoReply;
            return reply;
        case FailedStage::Read:
            // The body read so far is processed like a whole one.
            reply.readFailure = ReadFailed;
            break;
        }
    }

    reply.replyHeaders = transfer.headerBlock;
    reply.statusText = statusTextOf(transfer.headerBlock);
    reply.redirectTarget = redirectTargetOf(transfer.headerBlock);
    CookieOutcome cookies = pageReplyCookies(transfer.headerBlock, options.cookies, options.mergeReplyCookies);
    reply.cookies = std::move(cookies.cookies);
    reply.replyCookies = std::move(cookies.replyCookies);
    // The body is held once unless the caller wants the bytes besides the text.
    if (options.wantReplyBody) {
        reply.text = decodePageBody(transfer.body);
        reply.replyBody = std::move(transfer.body);
    } else {
        reply.text = takePageText(std::move(transfer.body));
    }
    return reply;
}

DataReply fetchData(const std::string& url, const DataOptions& options, std::stop_token stop)
{
    DataReply reply;
    if (options.cookies)
        reply.cookies = *options.cookies;
    if (!curlReady() || !passesThreadRequestGate(url, stop))
        return reply;

    std::optional<CallHandles> own;
    CURL* easy = nullptr;
    CURLM* multi = nullptr;
    CURLSH* share = nullptr;
    if (options.reuseRequest) {
        // A kept request object keeps its own connection in its own multi
        // handle, outside the pool.
        ReusableRequest::Handle& kept = options.reuseRequest->handle();
        if (!kept.easy)
            kept.easy.reset(curl_easy_init());
        if (!kept.multi)
            kept.multi.reset(curl_multi_init());
        easy = kept.easy.get();
        multi = kept.multi.get();
    } else {
        own.emplace();
        easy = own->easy.get();
        multi = own->multi.get();
        share = own->lease.handle();
    }
    if (!easy || !multi)
        return reply;

    const std::string target = wireUrl(url);
    DataHeaders headers = composeDataHeaders(options.extraHeaders, url, options.methodCode, options.completeHeaders,
                                             options.normalizeNames, options.cookies);
    if (headers.cookies)
        reply.cookies = *headers.cookies;

    TransferRequest request;
    request.url = target;
    request.methodCode = options.methodCode;
    request.body = options.bodyBytes.empty() ? toUtf8Bytes(options.bodyText) : options.bodyBytes;
    request.headers = std::move(headers.lines);
    request.timeoutMs = dataTimeoutMs(options.timeoutSeconds);
    request.bodyCap = options.maxBodyBytes;
    request.followRedirects = !options.noRedirect;
    if (!options.proxy.empty()) {
        request.proxy = transportProxyFor(options.proxy, target);
        if (!options.proxyUser.empty()) {
            if (options.proxyAuthMode == 0) {
                request.serverUser = wireText(options.proxyUser);
                request.serverPassword = wireText(options.proxyPassword);
            } else if (options.proxyAuthMode == 1) {
                request.proxyUser = wireText(options.proxyUser);
                request.proxyPassword = wireText(options.proxyPassword);
                // Sent to the proxy only (CONNECT or a forwarded request), never
                // to the server; libcurl then adds no second one.
                request.proxyHeaders.emplace_back("Proxy-Authorization",
                                                  proxyAuthorizationValue(options.proxyUser, options.proxyPassword));
            }
        }
    }

    TransferReply transfer = runTransfer(easy, multi, request, stop, share);
    if (!transfer.complete())
        return reply;

    reply.body = std::move(transfer.body);
    reply.statusCode = static_cast<int>(transfer.statusCode);
    reply.replyHeaders = headersWithoutStatusLine(transfer.headerBlock);
    CookieOutcome cookies = dataReplyCookies(transfer.headerBlock, headers.cookies, options.mergeReplyCookies);
    reply.cookies = std::move(cookies.cookies);
    reply.replyCookies = std::move(cookies.replyCookies);
    return reply;
}

BasicReply fetchBasic(const std::string& url, const BasicOptions& options, std::stop_token stop)
{
    BasicReply reply;
    if (options.cookies)
        reply.cookies = *options.cookies;
    if (!curlReady() || !passesThreadRequestGate(url, stop))
        return reply;
    CallHandles call;
    if (!call.easy || !call.multi)
        return reply;

    const BasicUrl parsed = parseBasicUrl(url);
    const std::string target = wireUrl(parsed.toString());
    BasicHeaders headers = composeBasicHeaders(options.extraHeaders, url, options.methodCode, options.completeHeaders,
                                               options.normalizeNames, options.cookies);

    TransferRequest request;
    request.url = target;
    request.methodCode = options.methodCode;
    if (!isGetMethod(options.methodCode))
        request.body = options.bodyBytes.empty() ? toGb18030(options.bodyText) : options.bodyBytes;
    request.headers = splitHeaderLines(headers.headerText);
    request.userAgent = headers.userAgent;
    request.timeoutMs = pageTimeoutMs(options.timeoutSeconds);
    request.followRedirects = !options.noRedirect;
    request.proxy = options.proxy.empty()
                      ? std::string()
                      : transportProxyFor(basicProxyEntry(options.proxy, url, options.socksProxy), target);
    request.cookieEngine = !options.cookies.has_value();

    TransferReply transfer = call.run(request, stop);
    // A body that broke off keeps what was read, as a read loop that stops at
    // the first empty read would; no reply at all gives an empty one.
    if (transfer.stopped || (!transfer.complete() && !transfer.replyBegan))
        return reply;

    reply.body = std::move(transfer.body);
    // Only a block that fits fetchBasic's header buffer is returned.
    if (transfer.headerBlock.size() <= BasicHeaderBlockLimit)
        reply.replyHeaders = transfer.headerBlock;
    CookieOutcome cookies = basicReplyCookies(transfer.headerBlock, options.cookies, options.mergeReplyCookies);
    reply.cookies = std::move(cookies.cookies);
    reply.replyCookies = std::move(cookies.replyCookies);
    return reply;
}

void setExtraCaFile(const std::string& path)
{
    TlsTrust::setExtraCaFile(path);
    // Kept connections and TLS sessions were verified under the old trust.
    ConnectionPool::closeIdle();
}

void closeIdleConnections()
{
    ConnectionPool::closeIdle();
}

void prepareHttpClient()
{
    TlsTrust::prepare();
}

void prepareHttpClient(const std::string& extraCaFile)
{
    if (extraCaFile.empty())
        prepareHttpClient();
    else
        setExtraCaFile(extraCaFile);
}

std::string extraCaFile()
{
    return TlsTrust::extraCaFile();
}

} // namespace tessaro::util
