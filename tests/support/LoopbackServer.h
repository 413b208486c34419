#pragma once

#include <httplib.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace tessaro::test {

// One request as the server received it. Header names keep the case they had
// on the wire; httplib keeps them sorted by name (any case), not in received
// order; use RawServer where the exact order matters.
struct RecordedRequest {
    std::string method;
    std::string target; // path and query as sent
    std::string path;   // decoded path
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    int remotePort = -1; // the client's port: equal ports mean one kept connection
    std::chrono::steady_clock::time_point received;

    // The value of the first header of that name (any case), or empty text.
    std::string header(const std::string& name) const;
    bool hasHeader(const std::string& name) const;
};

// An HTTP or HTTPS server on 127.0.0.1 with a port the system chooses,
// serving from its own thread from construction to destruction. Tests add
// routes (handlers or fixed replies) and read back what was sent to it.
//
// By default every reply says "Connection: close" and the server closes the
// connection, so clients that keep connections leave nothing open behind a
// test. keepConnectionsAlive() makes it a keep-alive server as real sites
// are; a connection the client still keeps when the server is destroyed then
// holds the destructor until the server's idle time-out, so such tests close
// their client's kept connections first.
class LoopbackServer {
public:
    struct TlsFiles {
        std::filesystem::path certificateChain; // PEM: server certificate first
        std::filesystem::path privateKey;
    };

    using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;

    LoopbackServer();
    explicit LoopbackServer(const TlsFiles& tls);
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    // False when the socket could not be bound or the TLS files were unusable.
    bool running() const { return port_ > 0; }
    int port() const { return port_; }
    // "http://127.0.0.1:PORT" (or https), without a trailing "/".
    std::string baseUrl() const;
    std::string url(const std::string& path) const { return baseUrl() + path; }

    // A handler for every method on a path pattern (httplib's regex syntax).
    void route(const std::string& pattern, Handler handler);
    // Call before the first request: keeps each connection open for further
    // requests until it was idle for `idle`.
    void keepConnectionsAlive(std::chrono::seconds idle = std::chrono::seconds(5));

    // Call before the first request: a keep-alive server on a modelled
    // network. Each request waits one round trip before it is handled, and
    // the first request on a new connection two more (TCP and TLS set-up).
    void modelNetwork(std::chrono::milliseconds roundTrip);

    // How many connections the recorded requests came on.
    std::size_t connectionCount() const;

    // A fixed reply for every method on a path pattern.
    void reply(const std::string& pattern, int status, std::string body, std::string contentType = "text/html",
               std::vector<std::pair<std::string, std::string>> headers = {});

    std::vector<RecordedRequest> requests() const;
    RecordedRequest lastRequest() const; // an empty record when none came
    std::size_t requestCount() const;
    void clearRequests();

    // The server itself, for what the helpers above do not cover.
    httplib::Server& server() { return *server_; }

private:
    void start(bool tls);

    std::unique_ptr<httplib::Server> server_;
    std::thread thread_;
    int port_ = -1;
    bool tls_ = false;
    std::chrono::milliseconds roundTrip_{0};
    mutable std::mutex lock_;
    std::vector<int> seenPorts_; // every client port that sent a request
    std::vector<RecordedRequest> requests_;
};

} // namespace tessaro::test
