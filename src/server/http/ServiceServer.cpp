#include "server/http/ServiceServer.h"

#include "server/http/ConnectionLoops.h"
#include "server/http/FeedEncoder.h"
#include "server/http/HttpEngine.h"
#include "server/http/LinkConversionReply.h"
#include "server/http/PriceHistoryReply.h"
#include "server/http/QueryText.h"
#include "server/http/ReleaseManifest.h"
#include "server/http/RuleUpload.h"
#include "client/ItemIdentity.h"
#include "client/ServiceEndpoints.h"

#include <httplib.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <thread>

namespace tessaro::server {

namespace {

using E = client::ServiceEndpoints;

constexpr const char* TextType = "text/plain; charset=utf-8";
constexpr const char* PageType = "text/html; charset=utf-8";
// The requests answered on the operators' lane, which no slow handler can fill.
constexpr std::array<std::string_view, 3> OperatorPaths = {"/healthz", "/readyz", "/metrics"};
constexpr int OperatorThreads = 2;

// Endpoint labels of the metrics; a fixed set, so that requests for
// arbitrary paths cannot make the metrics grow.
std::string_view endpointOf(std::string_view path)
{
    if (path == E::discovery)
        return "discovery";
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
    if (path == "/metrics")
        return "metrics";
    if (path.starts_with("/releases/"))
        return "release";
    return "other";
}

// A Host header that can stand in an address as it is: a name or address
// and a port, nothing that could carry a path or a tag.
bool usableHost(std::string_view host)
{
    if (host.empty() || host.size() > 255)
        return false;
    for (const char c : host) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.'
                        || c == '-' || c == ':' || c == '[' || c == ']';
        if (!plain)
            return false;
    }
    return true;
}

void refuse(httplib::Response& response, int status, const std::string& reason)
{
    response.status = status;
    response.set_content(reason + "\n", TextType);
}

// A query value that must be present and within the field bound.
std::optional<std::string> boundedValue(const httplib::Request& request, std::string_view key, std::size_t bound,
                                        httplib::Response& response)
{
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

ServiceServer::ServiceServer(ServiceStore& store, ServiceLog& log, ServiceClock& clock, Options options)
    : store_(store)
    , log_(log)
    , clock_(clock)
    , options_(std::move(options))
    , feed_(store, clock)
    , rate_(options_.config.requestsPerMinute)
    , http_(std::make_unique<HttpEngine>())
    , refusals_(log, metrics_)
{
    const ServiceConfig& config = options_.config;
    http_->set_payload_max_length(config.maxBodyBytes);
    // Only the Keep-Alive header of a reply reads these; the connection loop
    // keeps the connections.
    http_->set_keep_alive_max_count(1000);
    http_->set_keep_alive_timeout(config.keepAliveSeconds);

    ConnectionLoop::Options connections;
    connections.limits.maxHeaderBytes = config.maxHeaderBytes;
    connections.limits.maxHeaderCount = config.maxHeaderCount;
    connections.limits.maxBodyBytes = config.maxBodyBytes;
    connections.headerTime = std::chrono::seconds(config.headerSeconds);
    connections.bodyTime = std::chrono::seconds(config.bodySeconds);
    connections.writeTime = std::chrono::seconds(config.writeSeconds);
    connections.keepAliveTime = std::chrono::seconds(config.keepAliveSeconds);
    connections.maxConnectionsPerAddress = config.maxConnectionsPerAddress;
    connections.threads = config.threads;
    connections.operatorThreads = OperatorThreads;
    connections.operatorPath = [](std::string_view path) {
        return std::find(OperatorPaths.begin(), OperatorPaths.end(), path) != OperatorPaths.end();
    };
    connections.answer = [this](const FramedRequest& request) { return http_->answer(request); };
    loops_ = std::make_unique<ConnectionLoops>(std::move(connections), refusals_);
    installRoutes();
}

ServiceServer::~ServiceServer()
{
    stop();
}

int ServiceServer::bind(const std::string& host, int port)
{
    return listener_.open(host, port);
}

bool ServiceServer::serve()
{
    if (listener_.fd() < 0)
        return false;
    const bool served = loops_->run(listener_.fd());
    listener_.close();
    return served;
}

void ServiceServer::stop()
{
    loops_->stop();
}

void ServiceServer::installRoutes()
{
    httplib::Server& http = *http_;

    http.set_pre_routing_handler([this](const httplib::Request& request, httplib::Response& response) {
        if (request.path == "/healthz" || request.path == "/metrics"
            || rate_.admit(request.remote_addr, clock_.monotonic()))
            return httplib::Server::HandlerResponse::Unhandled;
        response.set_header("Retry-After", "60");
        response.set_header("Connection", "close");
        refuse(response, 429, "too many requests; try again in a minute");
        return httplib::Server::HandlerResponse::Handled;
    });
    http.set_logger([this](const httplib::Request& request, const httplib::Response& response) {
        metrics_.countRequest(endpointOf(request.path), response.status);
    });
    http.set_error_handler([](const httplib::Request&, httplib::Response& response) {
        if (response.body.empty())
            response.set_content(std::to_string(response.status) + "\n", TextType);
    });
    http.set_exception_handler([this](const httplib::Request& request, httplib::Response& response,
                                      std::exception_ptr) {
        log_.error("request for " + request.path + " failed unexpectedly");
        refuse(response, 500, "internal error");
    });

    // Discovery names this service's own addresses, under the main host's
    // paths.
    http.Get(std::string(E::discovery), [this](const httplib::Request& request, httplib::Response& response) {
        std::string root = options_.config.publicAddress;
        if (root.empty()) {
            const std::string host = request.get_header_value("Host");
            if (usableHost(host))
                root = "http://" + host;
            else if (request.local_addr.find(':') != std::string::npos)
                root = "http://[" + request.local_addr + "]:" + std::to_string(request.local_port);
            else
                root = "http://" + request.local_addr + ":" + std::to_string(request.local_port);
        }
        response.set_content("<diz>" + root + std::string(E::dealDataFallback) + "</diz><zlj>" + root
                                 + std::string(E::linkConversionFallback) + "</zlj><scjk>" + root
                                 + std::string(E::monitorUploadFallback) + "</scjk>",
                             PageType);
    });

    const auto serveFeed = [this](const httplib::Request&, httplib::Response& response) {
        if (options_.hooks.beforeFeed)
            options_.hooks.beforeFeed();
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
        const std::size_t bound = options_.config.maxFieldBytes;
        const std::optional<std::string> link = boundedValue(request, "url", bound, response);
        if (!link)
            return;
        const std::string platform = queryValue(queryOf(request.target), "pt").value_or("");
        response.set_content(linkConversionReply(options_.config, *link, platform), TextType);
    };
    for (std::string_view path : {E::linkConversionFallback, E::backupLinkConversion})
        http.Get(std::string(path), convert);

    const auto upload =
        [this](const httplib::Request& request, httplib::Response& response, const httplib::ContentReader& reader) {
            const std::size_t bound = options_.config.maxBodyBytes;
            std::string body;
            bool tooLarge = false;
            const bool received = reader([&](const char* data, std::size_t length) {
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
                refuse(response, 413, "the body is larger than " + std::to_string(bound) + " bytes");
                return;
            }
            if (!received) {
                refuse(response, 400, "the body could not be read");
                return;
            }
            auto read = readRuleUpload(body, options_.config);
            if (const auto* refusal = std::get_if<UploadRefusal>(&read)) {
                log_.warning("rule upload from " + request.remote_addr + " refused: " + refusal->reason);
                refuse(response, 400, refusal->reason);
                return;
            }
            const RuleUpload& rules = std::get<RuleUpload>(read);
            if (const StoreResult<Done> saved = store_.replaceRules(rules.machineId, rules.rules); !saved) {
                log_.error("rule upload not stored: " + saved.error());
                refuse(response, 503, "the store does not answer");
                return;
            }
            log_.info("machine " + rules.machineId + " uploaded " + std::to_string(rules.rules.size()) + " rules ("
                      + std::to_string(rules.skippedLines) + " lines skipped)");
            if (options_.hooks.rulesReplaced)
                options_.hooks.rulesReplaced(rules.machineId, rules.rules);
            response.set_content(ruleUploadReply(rules), PageType);
        };
    const auto uploadByGet = [](const httplib::Request&, httplib::Response& response) {
        response.set_header("Allow", "POST");
        refuse(response, 405, "rules are uploaded with POST");
    };
    for (std::string_view path : {E::monitorUploadFallback, E::backupMonitorUpload}) {
        http.Post(std::string(path), upload);
        http.Get(std::string(path), uploadByGet);
    }

    http.Get(std::string(E::updateCheck), [this](const httplib::Request&, httplib::Response& response) {
        const auto manifest = loadReleaseManifest(options_.dataDirectory / ReleaseManifestFile);
        response.set_content(updateCheckReply(manifest), PageType);
    });

    http.Get(std::string(E::feedback), [this](const httplib::Request& request, httplib::Response& response) {
        const std::size_t bound = options_.config.maxFieldBytes;
        const std::optional<std::string> text = boundedValue(request, "nr", bound, response);
        if (!text)
            return;
        if (text->empty()) {
            refuse(response, 400, "the feedback text is empty");
            return;
        }
        const std::string query(queryOf(request.target));
        FeedbackRecord feedback{*text, queryValue(query, "IMEI").value_or(""), queryValue(query, "bbh").value_or(""),
                                clock_.now()};
        if (feedback.machineId.size() > bound || feedback.appVersion.size() > bound) {
            refuse(response, 400, "a query value is longer than " + std::to_string(bound) + " bytes");
            return;
        }
        if (const StoreResult<Done> saved = store_.addFeedback(feedback); !saved) {
            log_.error("feedback not stored: " + saved.error());
            refuse(response, 503, "the store does not answer");
            return;
        }
        log_.info("feedback received (" + std::to_string(feedback.text.size()) + " bytes)");
        response.set_content("1", TextType);
    });

    // The deals of the last days, for trying a rule on them before it waits
    // for new ones.
    http.Get(std::string(E::pastDeals), [this](const httplib::Request& request, httplib::Response& response) {
        int days = E::DefaultPastDealDays;
        if (const std::optional<std::string> given = queryValue(queryOf(request.target), "days")) {
            const auto [end, error] = std::from_chars(given->data(), given->data() + given->size(), days);
            if (error != std::errc() || end != given->data() + given->size() || days < 1
                || days > E::MaxPastDealDays) {
                refuse(response, 400, "days is a whole number from 1 to " + std::to_string(E::MaxPastDealDays));
                return;
            }
        }
        StoreResult<std::vector<StoredDeal>> deals = store_.newestDeals(E::MaxPastDeals);
        if (!deals) {
            refuse(response, 503, "the store does not answer");
            return;
        }
        const StoreTime since = clock_.now() - static_cast<StoreTime>(days) * 24 * 60 * 60 * 1000;
        std::vector<StoredDeal> recent = std::move(deals).value();
        std::erase_if(recent, [since](const StoredDeal& deal) { return deal.firstSeen < since; });
        response.set_content(encodeDealFeed(recent), PageType);
    });

    // The prices seen for the item of a link, for its chart.
    http.Get(std::string(E::priceHistory), [this](const httplib::Request& request, httplib::Response& response) {
        const std::optional<std::string> link = boundedValue(request, "link", E::MaxHistoryLinkBytes, response);
        if (!link)
            return;
        if (link->empty()) {
            refuse(response, 400, "the link is empty");
            return;
        }
        const std::string item = client::itemKey(*link);
        const StoreTime at = clock_.now();
        const StoreResult<std::vector<PricePoint>> points = store_.priceHistory(item, at - HistorySpanMs);
        if (!points) {
            log_.error("price history not read: " + points.error());
            refuse(response, 503, "the store does not answer");
            return;
        }
        response.set_content(priceHistoryReply(item, *points, at), "application/json; charset=utf-8");
    });

    http.Get("/healthz", [this](const httplib::Request&, httplib::Response& response) {
        if (const StoreResult<Done> up = store_.ping(); !up) {
            refuse(response, 503, "store: " + up.error());
            return;
        }
        response.set_content("ok\n", TextType);
    });

    http.Get("/metrics", [this](const httplib::Request&, httplib::Response& response) {
        ServiceMetrics::Gauges gauges;
        if (const StoreResult<StoreCounts> counts = store_.counts(); counts) {
            gauges.dealsStored = counts->deals;
            gauges.rulesStored = counts->rules;
            gauges.machines = counts->machines;
        } else {
            gauges.storeUp = false;
        }
        if (const auto feed = feed_.current())
            gauges.feedDeals = feed->deals;
        response.set_content(metrics_.exposition(gauges), "text/plain; version=0.0.4; charset=utf-8");
    });

    const std::filesystem::path releases = options_.dataDirectory / ReleaseFolder;
    if (std::error_code ec; std::filesystem::is_directory(releases, ec))
        http.set_mount_point("/releases", releases.string());
}

} // namespace tessaro::server
