#pragma once

#include "server/ServiceClock.h"
#include "server/ServiceConfig.h"
#include "server/ServiceLog.h"
#include "server/http/AccessCheck.h"
#include "server/http/ConnectionRefusals.h"
#include "server/http/FeedCache.h"
#include "server/http/ListeningSocket.h"
#include "server/http/RequestRate.h"
#include "server/http/ServiceMetrics.h"
#include "server/store/ServiceStore.h"

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace httplib {
class Server;
struct Request;
struct Response;
} // namespace httplib

namespace tessaro::server {

class ConnectionLoops;
class HttpEngine;

/// Where the parts of the service that work beside the HTTP server (the
/// scrape scheduler, the server-side monitoring) hook in. Every hook may be
/// empty.
///
/// `client` names who sent a request (its address; one function of the
/// server decides): a feed waits only for the words its own client's
/// uploads named.
struct ServiceHooks {
    /// Runs on the request's thread before a feed is served to `client`; a
    /// scheduler waits here (bounded) for the first scrape of the rule words
    /// that client just uploaded.
    std::function<void(const std::string& client)> beforeFeed;
    /// Runs before an upload's rules are stored, with the name of the
    /// access key that holds (or is taking) the machine id: a scheduler
    /// queues their words. Text refuses the upload (409 with that text) and
    /// nothing is stored.
    std::function<std::string(const std::string& machineId, const std::string& keyName,
                              const std::vector<StoredRule>& rules, const std::string& client)>
        rulesUploaded;
    /// A machine id's rules were replaced (cleared when `rules` is empty).
    std::function<void(const std::string& machineId, const std::vector<StoredRule>& rules)> rulesReplaced;
};

/// The other end of every exchange the program has with its service, on one
/// HTTP listener: discovery (which names this listener's own addresses), the
/// deal feed, link conversion, rule upload, the update check and feedback,
/// each under the paths of the main host and of both fallback sets, and
/// for operators "/healthz" (liveness), "/readyz" (readiness: the store
/// takes a write and the first scrape is done) and "/metrics". Behind a
/// trusted proxy the client is the forwarded address. Requests are bounded by the
/// configuration (body, field and line sizes, rules per machine id,
/// requests per client per minute); a request that breaks a bound or has no
/// readable form gets a 4xx reply and changes nothing. Connections are
/// bounded before a request reaches a route (ConnectionLoop): connections
/// per address, the time and size of the head and the body, the time to
/// take a reply; the operators' requests are answered by threads of their own.
class ServiceServer {
public:
    struct Options {
        ServiceConfig config;
        /// release.ini and the releases folder are read from here.
        std::filesystem::path dataDirectory;
        ServiceHooks hooks;
        /// The access keys that may change rules and send feedback (and
        /// read, when the configuration says so).
        AccessKeys access;
    };

    /// `store`, `log` and `clock` must outlive the server.
    ServiceServer(ServiceStore& store, ServiceLog& log, ServiceClock& clock, Options options);
    ~ServiceServer();
    ServiceServer(const ServiceServer&) = delete;
    ServiceServer& operator=(const ServiceServer&) = delete;

    /// Binds the listening socket: `port` 0 takes a free one. The port bound,
    /// or 0 when the address cannot be bound (an address in use included);
    /// bindError() then says why.
    int bind(const std::string& host, int port);
    const std::string& bindError() const { return listener_.error(); }
    /// Serves on the bound socket until stop(); requests in flight are
    /// finished before it returns. False when it could not serve.
    bool serve();
    /// Ends serve(): no new connection is taken; any thread, also a signal
    /// watcher's.
    void stop();

    ServiceMetrics& metrics() { return metrics_; }
    FeedCache& feed() { return feed_; }

    /// Applies the settings that take effect without a restart: the bounds
    /// of a request, the request rate, the trusted proxies, the public
    /// address and the conversion templates. The threads, the keep-alive
    /// time and the largest body the listener reads ahead stay as they were
    /// made. Any thread; requests in flight finish on the settings they began with.
    void reconfigure(const ServiceConfig& config);
    /// The settings requests are answered with now.
    std::shared_ptr<const ServiceConfig> config() const;

private:
    void installRoutes();
    // The client of a request: the peer, or the address a trusted proxy forwarded.
    std::string clientAddress(const httplib::Request& request) const;
    // Whether a scrape has finished, by this or another process on the store,
    // or there is nothing to scrape: until then the feed is not yet filled.
    bool firstScrapeDone();
    // Whether a request may go on when reading needs a key; the refusal is
    // written to `response` when not.
    bool admitReading(const httplib::Request& request, httplib::Response& response);

    ServiceStore& store_;
    ServiceLog& log_;
    ServiceClock& clock_;
    Options options_;
    ServiceMetrics metrics_;
    FeedCache feed_;
    RequestRate rate_;
    mutable std::mutex configLock_; // guards live_
    std::shared_ptr<const ServiceConfig> live_;
    std::atomic<bool> scrapedOnce_ = false;
    std::atomic<bool> lastReady_ = true; // a change of readiness is logged once
    AccessCheck access_;
    std::unique_ptr<HttpEngine> http_;
    ListeningSocket listener_;
    ConnectionRefusals refusals_;
    std::unique_ptr<ConnectionLoops> loops_;
};

} // namespace tessaro::server
