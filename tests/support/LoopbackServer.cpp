#include "support/LoopbackServer.h"

#include "util/text/AsciiText.h"

#include <algorithm>
#include <chrono>
#include <set>

namespace tessaro::test {

namespace {

// Header names are compared without regard to case, as HTTP header names are.
bool sameName(const std::string& a, const std::string& b)
{
    return util::equalNoCase(a, b);
}

} // namespace

std::string RecordedRequest::header(const std::string& name) const
{
    // Headers are searched in httplib's stored order (sorted by name), so the first match is not
    // necessarily the first one sent.
    for (const auto& [key, value] : headers)
        if (sameName(key, name))
            return value;
    return {};
}

bool RecordedRequest::hasHeader(const std::string& name) const
{
    return std::any_of(headers.begin(), headers.end(), [&](const auto& h) { return sameName(h.first, name); });
}

LoopbackServer::LoopbackServer() : server_(std::make_unique<httplib::Server>())
{
    start(false);
}

LoopbackServer::LoopbackServer(const TlsFiles& tls)
    : server_(std::make_unique<httplib::SSLServer>(tls.certificateChain.c_str(), tls.privateKey.c_str()))
{
    start(true);
}

void LoopbackServer::start(bool tls)
{
    tls_ = tls;
    // An SSLServer whose certificate or key could not be loaded is invalid; returning here leaves
    // port_ at -1, so running() is false.
    if (!server_->is_valid())
        return;
    server_->set_pre_routing_handler([this](const httplib::Request& request, httplib::Response&) {
        bool newConnection = false;
        {
            std::lock_guard guard(lock_);
            // A client keeps its port for the life of a connection, so an unseen remote port marks
            // a new connection; seenPorts_ is not cleared with the requests.
            if (std::find(seenPorts_.begin(), seenPorts_.end(), request.remote_port) == seenPorts_.end()) {
                seenPorts_.push_back(request.remote_port);
                newConnection = true;
            }
        }
        // With a 50 ms round trip, the first request on a connection waits 150 ms and each later
        // one 50 ms, as modelNetwork() promises.
        if (roundTrip_ > std::chrono::milliseconds::zero())
            std::this_thread::sleep_for(roundTrip_ * (newConnection ? 3 : 1));

        RecordedRequest record;
        record.received = std::chrono::steady_clock::now();
        record.method = request.method;
        record.target = request.target;
        record.path = request.path;
        record.headers.assign(request.headers.begin(), request.headers.end());
        record.body = request.body;
        record.remotePort = request.remote_port;
        // lock_ is taken only for the push, so the sleep above never holds it while readers or
        // other handler threads wait.
        std::lock_guard guard(lock_);
        requests_.push_back(std::move(record));
        // Unhandled passes the request on to the routes, so it is recorded even when no route
        // matches.
        return httplib::Server::HandlerResponse::Unhandled;
    });
    // Replies go out in several writes; with Nagle on, a kept connection would
    // wait for the client's delayed acknowledgement between them.
    server_->set_tcp_nodelay(true);
    // One request per connection makes httplib close each connection after its reply;
    // keepConnectionsAlive() raises this.
    server_->set_keep_alive_max_count(1);
    port_ = server_->bind_to_any_port("127.0.0.1");
    // On a failed bind no thread is started and running() stays false.
    if (port_ <= 0)
        return;
    // listen_after_bind() blocks in the accept loop until stop() is called.
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    // stop() only acts on a running server, so wait for the accept loop; a
    // destructor that ran earlier would otherwise never end it.
    for (int waited = 0; !server_->is_running() && waited < 5000; ++waited)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

LoopbackServer::~LoopbackServer()
{
    server_->stop();
    // The thread exists only when the bind succeeded.
    if (thread_.joinable())
        thread_.join();
}

std::string LoopbackServer::baseUrl() const
{
    return std::string(tls_ ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_);
}

void LoopbackServer::keepConnectionsAlive(std::chrono::seconds idle)
{
    // A count this high means in effect no limit on requests per kept connection.
    server_->set_keep_alive_max_count(100000);
    server_->set_keep_alive_timeout(idle.count());
}

void LoopbackServer::modelNetwork(std::chrono::milliseconds roundTrip)
{
    // Keep-alive is switched on because the extra wait for a new connection only means something
    // when connections are reused.
    keepConnectionsAlive();
    roundTrip_ = roundTrip;
}

std::size_t LoopbackServer::connectionCount() const
{
    std::lock_guard guard(lock_);
    // Counted from requests_, so clearRequests() resets this count.
    std::set<int> ports;
    for (const RecordedRequest& request : requests_)
        ports.insert(request.remotePort);
    return ports.size();
}

void LoopbackServer::route(const std::string& pattern, Handler handler)
{
    server_->Get(pattern, handler);
    server_->Post(pattern, handler);
    server_->Put(pattern, handler);
    server_->Patch(pattern, handler);
    server_->Delete(pattern, handler);
    server_->Options(pattern, handler);
}

void LoopbackServer::reply(const std::string& pattern, int status, std::string body, std::string contentType,
                           std::vector<std::pair<std::string, std::string>> headers)
{
    // The body, type and headers are moved into the handler, and each reply copies them into the
    // response.
    route(pattern, [status, body = std::move(body), contentType = std::move(contentType),
                    headers = std::move(headers)](const httplib::Request&, httplib::Response& response) {
        response.status = status;
        for (const auto& [name, value] : headers)
            response.headers.emplace(name, value);
        response.set_content(body, contentType.c_str());
    });
}

std::vector<RecordedRequest> LoopbackServer::requests() const
{
    std::lock_guard guard(lock_);
    // A copy is returned so the caller can read it without holding lock_ while handlers keep
    // appending.
    return requests_;
}

RecordedRequest LoopbackServer::lastRequest() const
{
    std::lock_guard guard(lock_);
    return requests_.empty() ? RecordedRequest{} : requests_.back();
}

std::size_t LoopbackServer::requestCount() const
{
    std::lock_guard guard(lock_);
    return requests_.size();
}

void LoopbackServer::clearRequests()
{
    std::lock_guard guard(lock_);
    requests_.clear();
}

} // namespace tessaro::test
