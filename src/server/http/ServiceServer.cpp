/*
 * Serves the service's HTTP API on top of an httplib server engine, with the connections
 * themselves run by ConnectionLoops. The constructor copies the body, header, time and per-address
 * limits from the config into the engine and the loops, and installRoutes then registers the
 * handlers. Every framed request the loops read goes to the engine, which first runs the
 * pre-routing handler (rate limit and read key), then the route, then the logger that counts and
 * times the request. `bind` must open the listener before `serve`, which runs the loops until
 * `stop`. `reconfigure` swaps a shared config snapshot under `configLock_`, and each handler reads
 * one snapshot and keeps it for the whole request.
 */
#include "server/http/ServiceServer.h"

#include "server/http/ConnectionLoops.h"
#include "server/http/FeedEncoder.h"
#include "server/http/HttpEngine.h"
#include "server/http/LinkConversionReply.h"
#include "server/http/PriceHistoryReply.h"
#include "server/http/QueryText.h"
#include "server/http/ReleaseFile.h"
#include "server/http/ReleaseManifest.h"
#include "server/http/RuleUpload.h"
#include "client/ItemIdentity.h"
#include "client/ServiceEndpoints.h"

#include <httplib.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <fstream>
#include <cstdio>
#include <optional>
#include <thread>

namespace tessaro::server {

namespace {

using E = client::ServiceEndpoints;

// TextType is used for refusals and short answers; PageType is used for the feed, discovery,
// update and upload replies.
constexpr const char* TextType = "text/plain; charset=utf-8";
constexpr const char* PageType = "text/html; charset=utf-8";
// The requests answered on the operators' lane, which no slow handler can fill.
constexpr std::array<std::string_view, 3> OperatorPaths = {"/healthz", "/readyz", "/metrics"};
// The number of threads kept apart for OperatorPaths, handed to the loops as `operatorThreads`.
constexpr int OperatorThreads = 2;

// Endpoint labels of the metrics; a fixed set, so that requests for
// arbitrary paths cannot make the metrics grow.
std::string_view endpointOf(std::string_view path)
{
    if (path == E::discovery)
        return "discovery";
    // A fallback path and its backup share one label, so the counts for one kind of request add up
    // across both addresses.
    if (path == E::dealDataFallback || path == E::backupDealData)
        return "feed";
    if (path == E::linkConversionFallback || path == E::backupLinkConversion)
        return "conversion";
    if (path == E::monitorUploadFallback || path == E::backupMonitorUpload)
        return "upload";
    if (path == E::updateCheck)
        return "update";
    if (path == E::feedback)
        return "feedback";
    if (path == E::pastDeals)
        return "past-deals";
    if (path == E::priceHistory)
        return "history";
    if (path == "/healthz")
        return "healthz";
    if (path == "/readyz")
        return "readyz";
    if (path == "/metrics")
        return "metrics";
    // Every release file shares one label, so requesting many file names adds no new series.
    if (path.starts_with("/releases/"))
        return "release";
    // Unknown paths, and any path not matched above, all fall into this one label.
    return "other";
}

// When this thread began to answer its current request: the library reads,
// routes, answers and logs a request on one thread.
thread_local std::optional<std::chrono::steady_clock::time_point> requestStart;

// The feedback text as kept: valid text stays whole, but a control character
// (other than tab and line feed) is written out as "\xHH" or "\u00HH", so that
// reading the feedback on a terminal runs no escape sequence.
std::string withoutControls(const std::string& text)
{
    // The escaping below runs on what storableText returns, not on the raw request text.
    const std::string valid = storableText(text);
    std::string kept;
    kept.reserve(valid.size());
    char escaped[8];
    for (std::size_t i = 0; i < valid.size(); ++i) {
        const auto byte = static_cast<unsigned char>(valid[i]);
        // Example: ESC (0x1B) becomes the four characters \x1B, and DEL (0x7F) becomes \x7F, while
        // tab (0x09) and line feed (0x0A) pass through unchanged.
        if ((byte < 0x20 && byte != '\t' && byte != '\n') || byte == 0x7f) {
            std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
            kept += escaped;
        } else if (byte == 0xC2 && i + 1 < valid.size() && static_cast<unsigned char>(valid[i + 1]) >= 0x80
                   && static_cast<unsigned char>(valid[i + 1]) <= 0x9F) {
            // U+0080 to U+009F, the C1 controls (CSI among them).
            std::snprintf(escaped, sizeof escaped, "\\u%04X", static_cast<unsigned char>(valid[++i]));
            kept += escaped;
        } else {
            // Every other byte is copied as is, including multibyte UTF-8 sequences that are not
            // in the C2 80–9F range.
            kept += valid[i];
        }
    }
    return kept;
}

// Sets the status and a one-line plain-text body ending in a newline; every caller returns right
// after calling it.
void refuse(httplib::Response& response, int status, const std::string& reason)
{
    response.status = status;
    response.set_content(reason + "\n", TextType);
}

// The reply to a request whose access key was refused: no "<>" title for
// an upload and no "1" for feedback, so the program reads it as the failure
// it is; the status and the header tell a client that a key is wanted.
void refuseAccess(httplib::Response& response, const AccessVerdict& verdict)
{
    // A store that could not be asked gets 503 without an authentication challenge, so the client
    // is not told that its key is bad.
    if (verdict.outcome == AccessVerdict::Outcome::StoreDown) {
        refuse(response, 503, "the store does not answer");
        return;
    }
    response.set_header("WWW-Authenticate", "Bearer");
    refuse(response, 401, "this service needs a valid access key (Authorization: Bearer KEY)");
}

// Whether a request only reads: what ReadingNeedsKey puts behind a key.
bool readsOnly(std::string_view endpoint)
{
    // Upload and feedback are not in this list because their handlers check the key themselves.
    // The operator paths, release files and "other" are not in it either, so admitReading lets
    // them through.
    return endpoint == "discovery" || endpoint == "feed" || endpoint == "conversion" || endpoint == "update"
        || endpoint == "past-deals" || endpoint == "history";
}

// A query value that must be present and within the field bound.
std::optional<std::string> boundedValue(const httplib::Request& request, std::string_view key, std::size_t bound,
                                        httplib::Response& response)
{
    // If the key is absent, the reply is 400 naming the key. An empty value that is present
    // passes, and callers that need text check for emptiness themselves. The bound counts bytes:
    // with a bound of 256, a 300-byte value is refused.
    std::optional<std::string> value = queryValue(queryOf(request.target), key);
    if (!value) {
        refuse(response, 400, "missing query value " + std::string(key));
        return std::nullopt;
    }
    if (value->size() > bound) {
        refuse(response, 400,
               "query value " + std::string(key) + " is longer than " + std::to_string(bound) + " bytes");
        return std::nullopt;
    }
    return value;
}

} // namespace

// rate_, live_ and access_ read `options_.config`, the copy that was moved in, not the moved-from
// parameter.
ServiceServer::ServiceServer(ServiceStore& store, ServiceLog& log, ServiceClock& clock, Options options)
    : store_(store)
    , log_(log)
    , clock_(clock)
    , options_(std::move(options))
    , metrics_(TESSARO_SERVICE_VERSION)
    , feed_(store, clock)
    , rate_(options_.config.requestsPerMinute)
    , live_(std::make_shared<const ServiceConfig>(options_.config))
    , access_(store, clock, options_.access)
    , http_(std::make_unique<HttpEngine>())
    , refusals_(log, metrics_)
{
    const ServiceConfig& config = options_.config;
    // The engine refuses a declared body length over maxBodyBytes on its own, and the upload
    // handler relies on that 413.
    http_->set_payload_max_length(config.maxBodyBytes);
    // Only the Keep-Alive header of a reply reads these; the connection loop
    // keeps the connections.
    http_->set_keep_alive_max_count(1000);
    // Kept equal to the loop's keepAliveTime, so the Keep-Alive header tells clients the time the
    // loop actually keeps.
    http_->set_keep_alive_timeout(config.keepAliveSeconds);

    // These limits are fixed when the server is built; reconfigure changes only the rate limit and
    // the config snapshot, not these.
    ConnectionLoop::Options connections;
    connections.limits.maxHeaderBytes = config.maxHeaderBytes;
    connections.limits.maxHeaderCount = config.maxHeaderCount;
    connections.limits.maxBodyBytes = config.maxBodyBytes;
    connections.headerTime = std::chrono::seconds(config.headerSeconds);
    connections.bodyTime = std::chrono::seconds(config.bodySeconds);
    connections.writeTime = std::chrono::seconds(config.writeSeconds);
    connections.keepAliveTime = std::chrono::seconds(config.keepAliveSeconds);
    // Without the exception below, every client behind a proxy would share the proxy's single
    // per-address cap.
    connections.maxConnectionsPerAddress = config.maxConnectionsPerAddress;
    // A trusted reverse proxy brings every client's connections from its own
    // address; the clients behind it are told apart by the rate limit.
    connections.uncappedAddress = [this](std::string_view address) {
        // Reads the live snapshot each time it is called, so trusted proxies set by reconfigure
        // apply to connections accepted afterwards.
        return this->config()->trustedProxies.trusts(address);
    };
    connections.threads = config.threads;
    connections.operatorThreads = OperatorThreads;
    connections.operatorPath = [](std::string_view path) {
        // Exact equality only, so "/healthz/" or "/metrics2" are served on the normal lane.
        return std::find(OperatorPaths.begin(), OperatorPaths.end(), path) != OperatorPaths.end();
    };
    // Each framed request goes to the engine, which runs the pre-routing handler, the route and
    // the logger installed below.
    connections.answer = [this](const FramedRequest& request) { return http_->answer(request); };
    loops_ = std::make_unique<ConnectionLoops>(std::move(connections), refusals_);
    // Runs after http_ exists, since every route is registered on it.
    installRoutes();
}

ServiceServer::~ServiceServer()
{
    // Halts the loops before the members they call into (http_, refusals_, metrics_) are
    // destroyed.
    stop();
}

int ServiceServer::bind(const std::string& host, int port)
{
    // Passes on whatever listener_.open returns, unchanged.
    return listener_.open(host, port);
}

bool ServiceServer::serve()
{
    // If bind was never called or failed, serve returns false without running the loops.
    if (listener_.fd() < 0)
        return false;
    const bool served = loops_->run(listener_.fd());
    // The listener is closed once the loops return, whether they served or not, so another serve
    // call returns false until bind runs again.
    listener_.close();
    return served;
}

void ServiceServer::stop()
{
    // Makes a running serve call return.
    loops_->stop();
}

void ServiceServer::reconfigure(const ServiceConfig& config)
{
    // The limiter is updated outside configLock_, so for a moment the new rate can pair with the
    // old snapshot.
    rate_.setLimit(config.requestsPerMinute);
    std::lock_guard lock(configLock_);
    // Requests that already took the old snapshot keep it alive until they finish.
    live_ = std::make_shared<const ServiceConfig>(config);
}

std::shared_ptr<const ServiceConfig> ServiceServer::config() const
{
    std::lock_guard lock(configLock_);
    // Copies the shared pointer under the lock; the copy keeps that snapshot alive even if
    // reconfigure replaces it meanwhile.
    return live_;
}

std::string ServiceServer::clientAddress(const httplib::Request& request) const
{
    const std::shared_ptr<const ServiceConfig> config = this->config();
    // A peer that is not a trusted proxy is known only by its socket address, so its own
    // X-Forwarded-For headers cannot change the address it is limited and logged under.
    if (!config->trustedProxies.trusts(request.remote_addr))
        return request.remote_addr;
    // Every X-Forwarded-For header, in order, is one list.
    std::string forwarded;
    const std::size_t headers = request.get_header_value_count("X-Forwarded-For");
    for (std::size_t i = 0; i < headers; ++i) {
        if (!forwarded.empty())
            forwarded += ',';
        forwarded += request.get_header_value("X-Forwarded-For", i);
    }
    return config->trustedProxies.clientOf(request.remote_addr, forwarded);
}

bool ServiceServer::firstScrapeDone()
{
    // Once true, it stays true, and the store is not asked again.
    if (scrapedOnce_)
        return true;
    const StoreResult<std::vector<SiteHealth>> sites = store_.siteHealth();
    // A site with any recorded success or failure counts as scraped; a failed store read counts as
    // not scraped.
    bool scraped = sites && std::any_of(sites->begin(), sites->end(), [](const SiteHealth& site) {
                       return site.lastSuccess > 0 || site.lastFailure > 0;
                   });
    if (!scraped) {
        const StoreResult<StoreCounts> counts = store_.counts();
        // A store with no keywords has nothing to scrape, so it counts as done and does not hold
        // readiness back forever.
        scraped = counts && counts->keywords == 0;
    }
    if (scraped)
        scrapedOnce_ = true;
    return scraped;
}

bool ServiceServer::admitReading(const httplib::Request& request, httplib::Response& response)
{
    // When reading needs no key, every request passes this check.
    if (!config()->readingNeedsKey)
        return true;
    const std::string_view endpoint = endpointOf(request.path);
    if (!readsOnly(endpoint))
        return true;
    // The key is taken from the Authorization header. Upload and feedback call this same check
    // with false instead of true.
    const AccessVerdict access = access_.check(request.get_header_value("Authorization"), true);
    if (access.granted())
        return true;
    // The refusal reason goes only to the log; the reply from refuseAccess gives a fixed text.
    log_.warning("reading " + std::string(endpoint) + " from " + clientAddress(request)
                 + " refused: " + access.refusal());
    refuseAccess(response, access);
    return false;
}

void ServiceServer::installRoutes()
{
    httplib::Server& http = *http_;

    http.set_pre_routing_handler([this](const httplib::Request& request, httplib::Response& response) {
        // The start time is taken before the rate check, so refused requests are timed as well.
        requestStart = std::chrono::steady_clock::now();
        // The operator paths skip the rate limit, so monitoring never uses up a client's budget.
        // They still pass through admitReading, which lets them through because they are not read
        // endpoints.
        if (request.path == "/healthz" || request.path == "/metrics" || request.path == "/readyz"
            || rate_.admit(clientAddress(request), clock_.monotonic()))
            return admitReading(request, response) ? httplib::Server::HandlerResponse::Unhandled
                                                   : httplib::Server::HandlerResponse::Handled;
        // Retry-After matches the per-minute window of the limit, and Connection: close drops the
        // connection of a client that is over its limit.
        response.set_header("Retry-After", "60");
        response.set_header("Connection", "close");
        refuse(response, 429, "too many requests; try again in a minute");
        return httplib::Server::HandlerResponse::Handled;
    });
    http.set_logger([this](const httplib::Request& request, const httplib::Response& response) {
        // Runs after every reply, including refusals and 429s, so the counts cover everything the
        // engine answered.
        const std::string_view endpoint = endpointOf(request.path);
        metrics_.countRequest(endpoint, response.status);
        if (requestStart)
            metrics_.timeRequest(endpoint, std::chrono::steady_clock::now() - *requestStart);
        // Reset so that a later request on this thread that skips pre-routing is not timed from a
        // stale start.
        requestStart.reset();
    });
    http.set_error_handler([](const httplib::Request&, httplib::Response& response) {
        // Only empty bodies are filled: an unknown path gets "404\n", while bodies set by refuse
        // are kept.
        if (response.body.empty())
            response.set_content(std::to_string(response.status) + "\n", TextType);
    });
    http.set_exception_handler([this](const httplib::Request& request, httplib::Response& response,
                                      std::exception_ptr) {
        // Only the path is logged; the exception itself reaches neither the log nor the client.
        log_.error("request for " + request.path + " failed unexpectedly");
        refuse(response, 500, "internal error");
    });

    // Discovery names this service's own addresses, under the main host's
    // paths: the public address when one is set, else the listener's own
    // address. Never the request's Host header, which any client writes.
    http.Get(std::string(E::discovery), [this](const httplib::Request& request, httplib::Response& response) {
        const std::shared_ptr<const ServiceConfig> config = this->config();
        // A configured public address always wins over the listener's own address.
        std::string root = config->publicAddress;
        if (root.empty()) {
            // X-Forwarded-Proto is trusted only through schemeOf with the peer's address;
            // otherwise the scheme is "http".
            const std::string scheme =
                config->trustedProxies.schemeOf(request.remote_addr, request.get_header_value("X-Forwarded-Proto"))
                    .value_or("http");
            if (request.local_addr.find(':') != std::string::npos)
                root = scheme + "://[" + request.local_addr + "]:" + std::to_string(request.local_port);
            else
                root = scheme + "://" + request.local_addr + ":" + std::to_string(request.local_port);
        }
        // Only the three fallback paths are listed, each prefixed with the same root.
        response.set_content("<diz>" + root + std::string(E::dealDataFallback) + "</diz><zlj>" + root
                                 + std::string(E::linkConversionFallback) + "</zlj><scjk>" + root
                                 + std::string(E::monitorUploadFallback) + "</scjk>",
                             PageType);
    });

    const auto serveFeed = [this](const httplib::Request& request, httplib::Response& response) {
        // The hook receives the client's address before the feed is read.
        if (options_.hooks.beforeFeed)
            options_.hooks.beforeFeed(clientAddress(request));
        // The feed is already encoded by feed_; a null pointer means there is none to give, and
        // the reply is 503.
        const std::shared_ptr<const EncodedFeed> feed = feed_.current();
        if (!feed) {
            refuse(response, 503, "the store does not answer");
            return;
        }
        response.set_content(feed->body, PageType);
    };
    for (std::string_view path : {E::dealDataFallback, E::backupDealData})
        http.Get(std::string(path), serveFeed);

    const auto convert = [this](const httplib::Request& request, httplib::Response& response) {
        const std::shared_ptr<const ServiceConfig> config = this->config();
        // The link is bounded by the configured field size of the snapshot taken above.
        const std::size_t bound = config->maxFieldBytes;
        const std::optional<std::string> link = boundedValue(request, "url", bound, response);
        if (!link)
            return;
        // The platform is optional and defaults to empty.
        const std::string platform = queryValue(queryOf(request.target), "pt").value_or("");
        response.set_content(linkConversionReply(*config, *link, platform), TextType);
    };
    for (std::string_view path : {E::linkConversionFallback, E::backupLinkConversion})
        http.Get(std::string(path), convert);

    const auto upload = [this](const httplib::Request& request, httplib::Response& response,
                               const httplib::ContentReader& reader) {
        const std::shared_ptr<const ServiceConfig> config = this->config();
        const std::size_t bound = config->maxBodyBytes;
        std::string body;
        bool tooLarge = false;
        // The reader stops as soon as the callback returns false.
        const bool received = reader([&](const char* data, std::size_t length) {
            // Example: with a bound of 1000, a body of 900 bytes so far and a chunk of 200, the
            // total is 1100 > 1000, so tooLarge is set and reading stops.
            if (body.size() + length > bound) {
                tooLarge = true;
                return false;
            }
            body.append(data, length);
            return true;
        });
        // The library refuses a declared length over the bound itself (413)
        // before any byte is read; a chunked body is counted here.
        if (tooLarge || (!received && response.status == 413)) {
            // Both ways of being over the bound give the same 413 text.
            refuse(response, 413, "the body is larger than " + std::to_string(bound) + " bytes");
            return;
        }
        if (!received) {
            refuse(response, 400, "the body could not be read");
            return;
        }
        // The key is judged only after the body has been read and checked against the bound, so an
        // oversized body gets 413 whatever its key.
        const AccessVerdict access = access_.check(request.get_header_value("Authorization"), false);
        if (!access.granted()) {
            log_.warning("rule upload from " + clientAddress(request) + " refused: " + access.refusal());
            refuseAccess(response, access);
            return;
        }
        // The result holds either an UploadRefusal or a RuleUpload.
        auto read = readRuleUpload(body, *config);
        if (const auto* refusal = std::get_if<UploadRefusal>(&read)) {
            log_.warning("rule upload from " + clientAddress(request) + " refused: " + refusal->reason);
            refuse(response, 400, refusal->reason);
            return;
        }
        const RuleUpload& rules = std::get<RuleUpload>(read);
        // Another key's machine id is refused before its words reach the
        // scrape queue.
        if (const auto owner = store_.machineOwner(rules.machineId); owner && *owner && **owner != access.keyName) {
            log_.warning("rule upload for machine " + rules.machineId + " with key " + access.keyName
                         + " refused: another key holds that machine id");
            refuse(response, 403, "another access key holds this machine id's rules");
            return;
        }
        // A non-empty string from the hook refuses the upload with 409; an empty one lets it go
        // on. The hook sees the new rules before they are stored.
        if (options_.hooks.rulesUploaded) {
            if (const std::string refused =
                    options_.hooks.rulesUploaded(rules.machineId, access.keyName, rules.rules, clientAddress(request));
                !refused.empty()) {
                refuse(response, 409, refused);
                return;
            }
        }
        // The store checks ownership and the per-key machine bound as part of the same call that
        // replaces the rules.
        const StoreResult<RulesChange> saved =
            store_.replaceOwnedRules(rules.machineId, access.keyName, config->maxMachinesPerKey, rules.rules,
                                     clock_.now());
        // A refused change takes the words it queued for the key back: the
        // key's stored rules name the words it is scraped for.
        if ((!saved || *saved != RulesChange::Replaced) && options_.hooks.rulesUploaded) {
            // The hook is called again with what is stored: the stored rules if the key still
            // holds the machine, otherwise an empty list. If reading those rules fails, the hook
            // is not called.
            const auto owner = store_.machineOwner(rules.machineId);
            const bool held = owner && *owner && **owner == access.keyName;
            if (const auto stored = held ? store_.rulesOf(rules.machineId)
                                         : StoreResult<std::vector<StoredRule>>(std::vector<StoredRule>()))
                options_.hooks.rulesUploaded(rules.machineId, access.keyName, *stored, clientAddress(request));
        }
        // A store failure is answered only after the hook call above has taken the queued words
        // back.
        if (!saved) {
            log_.error("rule upload not stored: " + saved.error());
            refuse(response, 503, "the store does not answer");
            return;
        }
        // This is the store's own answer, which applies even when the earlier owner check could
        // not read the owner.
        if (*saved == RulesChange::OwnedByAnother) {
            log_.warning("rule upload for machine " + rules.machineId + " with key " + access.keyName
                         + " refused: another key holds that machine id");
            refuse(response, 403, "another access key holds this machine id's rules");
            return;
        }
        // The bound is the key's count of machine ids, taken from maxMachinesPerKey in the
        // snapshot.
        if (*saved == RulesChange::TooManyMachines) {
            const std::string bound = std::to_string(config->maxMachinesPerKey);
            log_.warning("rule upload for machine " + rules.machineId + " with key " + access.keyName
                         + " refused: the key holds " + bound + " machine ids already");
            refuse(response, 403, "this access key holds " + bound + " machine ids already");
            return;
        }
        log_.info("machine " + rules.machineId + " (key " + access.keyName + ") uploaded "
                  + std::to_string(rules.rules.size()) + " rules (" + std::to_string(rules.skippedLines)
                  + " lines skipped)");
        // Reached only when no refusal branch matched, and called with the rules just stored.
        if (options_.hooks.rulesReplaced)
            options_.hooks.rulesReplaced(rules.machineId, rules.rules);
        // The reply is built from the parsed upload, including its rules and skipped lines.
        response.set_content(ruleUploadReply(rules), PageType);
    };
    const auto uploadByGet = [](const httplib::Request&, httplib::Response& response) {
        // A GET on an upload path is answered 405, with Allow naming POST.
        response.set_header("Allow", "POST");
        refuse(response, 405, "rules are uploaded with POST");
    };
    for (std::string_view path : {E::monitorUploadFallback, E::backupMonitorUpload}) {
        http.Post(std::string(path), upload);
        http.Get(std::string(path), uploadByGet);
    }

    http.Get(std::string(E::updateCheck), [this](const httplib::Request&, httplib::Response& response) {
        // The manifest is read from disk on each request, so a changed file is served without a
        // restart.
        const auto manifest = loadReleaseManifest(options_.dataDirectory / ReleaseManifestFile);
        response.set_content(updateCheckReply(manifest), PageType);
    });

    http.Get(std::string(E::feedback), [this](const httplib::Request& request, httplib::Response& response) {
        // Feedback always needs a key, whatever readingNeedsKey says.
        const AccessVerdict access = access_.check(request.get_header_value("Authorization"), false);
        if (!access.granted()) {
            log_.warning("feedback from " + clientAddress(request) + " refused: " + access.refusal());
            refuseAccess(response, access);
            return;
        }
        const std::size_t bound = config()->maxFieldBytes;
        const std::optional<std::string> text = boundedValue(request, "nr", bound, response);
        if (!text)
            return;
        // A missing nr is refused by boundedValue, and an empty one is refused here.
        if (text->empty()) {
            refuse(response, 400, "the feedback text is empty");
            return;
        }
        const std::string query(queryOf(request.target));
        const std::string machineId = queryValue(query, "IMEI").value_or("");
        const std::string appVersion = queryValue(query, "bbh").value_or("");
        // IMEI and bbh are optional, but when present they are held to the same bound as the text.
        if (machineId.size() > bound || appVersion.size() > bound) {
            refuse(response, 400, "a query value is longer than " + std::to_string(bound) + " bytes");
            return;
        }
        // An absent machine id is allowed, but one that is given must pass usableMachineId.
        if (!machineId.empty() && !usableMachineId(machineId, bound)) {
            refuse(response, 400, "the machine id holds control characters or is not UTF-8");
            return;
        }
        // All three strings are escaped before storing, and the client's address is kept with
        // them.
        const FeedbackRecord feedback{withoutControls(*text), withoutControls(machineId), withoutControls(appVersion),
                                      clock_.now(), clientAddress(request)};
        // One day in milliseconds: 24 × 60 × 60 × 1000 = 86,400,000.
        constexpr StoreTime Day = 24LL * 60 * 60 * 1000;
        // The per-address window starts one day before receipt: a message received at time T
        // counts the ones since T − 86,400,000.
        const FeedbackBounds bounds{config()->maxFeedbackPerClientPerDay, feedback.received - Day,
                                    config()->maxFeedbackMessages};
        const StoreResult<FeedbackKept> saved = store_.addFeedback(feedback, bounds);
        if (!saved) {
            log_.error("feedback not stored: " + saved.error());
            refuse(response, 503, "the store does not answer");
            return;
        }
        if (*saved == FeedbackKept::ClientFull) {
            refuse(response, 429,
                   "this address sent " + std::to_string(bounds.perClient) + " feedback messages today; try tomorrow");
            return;
        }
        if (*saved == FeedbackKept::StoreFull) {
            log_.warning("feedback refused: the store holds " + std::to_string(bounds.total)
                         + " messages (MaxFeedbackMessages)");
            refuse(response, 429, "the service takes no more feedback for now; try again later");
            return;
        }
        log_.info("feedback received with key " + access.keyName + " (" + std::to_string(feedback.text.size())
                  + " bytes)");
        // "1" is the success reply that the program looks for.
        response.set_content("1", TextType);
    });

    // The deals of the last days, for trying a rule on them before it waits
    // for new ones.
    http.Get(std::string(E::pastDeals), [this](const httplib::Request& request, httplib::Response& response) {
        // The default applies only when no days value is given.
        int days = E::DefaultPastDealDays;
        if (const std::optional<std::string> given = queryValue(queryOf(request.target), "days")) {
            // The whole value must parse and lie within range: "3x" fails the end check, "0" fails
            // the lower bound, and " 3" or "+3" fail to parse at all.
            const auto [end, error] = std::from_chars(given->data(), given->data() + given->size(), days);
            if (error != std::errc() || end != given->data() + given->size() || days < 1
                || days > E::MaxPastDealDays) {
                refuse(response, 400, "days is a whole number from 1 to " + std::to_string(E::MaxPastDealDays));
                return;
            }
        }
        // Only the newest MaxPastDeals are fetched and then filtered by age, so the reply never
        // holds more than that count, even when more deals fall within the days asked for.
        StoreResult<std::vector<StoredDeal>> deals = store_.newestDeals(E::MaxPastDeals);
        if (!deals) {
            refuse(response, 503, "the store does not answer");
            return;
        }
        // Example: days = 3 gives a cutoff 259,200,000 ms before now.
        const StoreTime since = clock_.now() - static_cast<StoreTime>(days) * 24 * 60 * 60 * 1000;
        std::vector<StoredDeal> recent = std::move(deals).value();
        // Deals first seen before the cutoff are dropped.
        std::erase_if(recent, [since](const StoredDeal& deal) { return deal.firstSeen < since; });
        response.set_content(encodeDealFeed(recent), PageType);
    });

    // The prices seen for the item of a link, for its chart.
    http.Get(std::string(E::priceHistory), [this](const httplib::Request& request, httplib::Response& response) {
        // This bound is the fixed MaxHistoryLinkBytes, not the configured field size.
        const std::optional<std::string> link = boundedValue(request, "link", E::MaxHistoryLinkBytes, response);
        if (!link)
            return;
        if (link->empty()) {
            refuse(response, 400, "the link is empty");
            return;
        }
        // The history is looked up by the item key derived from the link, not by the link text.
        const std::string item = client::itemKey(*link);
        const StoreTime at = clock_.now();
        // Only points since at − HistorySpanMs are read; the same `at` is passed to the reply.
        const StoreResult<std::vector<PricePoint>> points = store_.priceHistory(item, at - HistorySpanMs);
        if (!points) {
            log_.error("price history not read: " + points.error());
            refuse(response, 503, "the store does not answer");
            return;
        }
        response.set_content(priceHistoryReply(item, *points, at), "application/json; charset=utf-8");
    });

    // Liveness: the process answers. It names nothing about the store, whose
    // reasons (hosts, ports) stay in the log.
    http.Get("/healthz",
             [](const httplib::Request&, httplib::Response& response) { response.set_content("ok\n", TextType); });

    // Readiness: the store takes a real write and the feed has been filled
    // by a first scrape. A change either way is logged once, with the
    // store's reason; the reply gives a plain reason only.
    http.Get("/readyz", [this](const httplib::Request&, httplib::Response& response) {
        // A write is probed on every readiness request.
        const StoreResult<Done> writable = store_.probeWrite();
        // The first-scrape check runs only when the store can be written.
        const bool scraped = writable && firstScrapeDone();
        const bool ready = writable && scraped;
        // exchange returns the previous state, so only a change is logged, once; steady requests
        // add nothing to the log.
        if (lastReady_.exchange(ready) != ready) {
            if (ready)
                log_.info("ready");
            else if (!writable)
                log_.warning("not ready: the store refuses writes: " + writable.error());
            else
                log_.info("not ready: the first scrape has not finished");
        }
        // The reply names the failed condition but never the store's own error text.
        if (!writable)
            refuse(response, 503, "not ready: the store refuses writes");
        else if (!scraped)
            refuse(response, 503, "not ready: the first scrape has not finished");
        else
            response.set_content("ready\n", TextType);
    });

    http.Get("/metrics", [this](const httplib::Request&, httplib::Response& response) {
        ServiceMetrics::Gauges gauges;
        // If the counts cannot be read, the store is reported down and the count gauges stay 0.
        if (const StoreResult<StoreCounts> counts = store_.counts(); counts) {
            gauges.dealsStored = counts->deals;
            gauges.rulesStored = counts->rules;
            gauges.machines = counts->machines;
        } else {
            gauges.storeUp = false;
        }
        // Up means what readiness means: a store that answers reads but
        // refuses writes is down.
        if (!store_.probeWrite())
            gauges.storeUp = false;
        // A failed size read leaves 0 without marking the store down.
        if (const StoreResult<std::int64_t> size = store_.sizeBytes(); size)
            gauges.storeBytes = *size;
        // Without a current feed, feedDeals stays 0.
        if (const auto feed = feed_.current())
            gauges.feedDeals = feed->deals;
        // This content type is the Prometheus text exposition format, version 0.0.4.
        response.set_content(metrics_.exposition(gauges), "text/plain; version=0.0.4; charset=utf-8");
    });

    // The releases folder, file by file: a link inside it is followed only
    // while it stays inside.
    const std::filesystem::path releases = options_.dataDirectory / ReleaseFolder;
    // The capture is everything after /releases/; releaseFile decides whether it names a file
    // inside the folder.
    http.Get(R"(/releases/(.+))", [releases](const httplib::Request& request, httplib::Response& response) {
        const std::optional<std::filesystem::path> file = releaseFile(releases, request.matches[1].str());
        // The stream is shared with the provider below, which keeps it open until the reply is
        // done.
        auto in = file ? std::make_shared<std::ifstream>(*file, std::ios::binary) : nullptr;
        std::error_code ec;
        // A size that cannot be read sets ec, which leads to a 404 below.
        const std::uintmax_t size = file ? std::filesystem::file_size(*file, ec) : 0;
        if (!in || !*in || ec) {
            refuse(response, 404, "no such release file");
            return;
        }
        // The size is declared up front; the library then calls the provider with an offset and
        // length for each piece.
        response.set_content_provider(static_cast<std::size_t>(size), "application/octet-stream",
                                      [in](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                                          // Each call sends at most 64 KiB, and the library asks
                                          // again for the rest.
                                          char buffer[64 * 1024];
                                          // Seeks to the requested offset on every call, so the
                                          // data sent does not depend on where an earlier read
                                          // left the stream.
                                          in->seekg(static_cast<std::streamoff>(offset));
                                          in->read(buffer,
                                                   static_cast<std::streamsize>(std::min(length, sizeof buffer)));
                                          const std::streamsize got = in->gcount();
                                          // Nothing read, for example when the file shrank, makes
                                          // the provider return false.
                                          if (got <= 0)
                                              return false;
                                          sink.write(buffer, static_cast<std::size_t>(got));
                                          return true;
                                      });
    });
}

} // namespace tessaro::server
