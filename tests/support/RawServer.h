#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tessaro::test {

// A bare TCP server on 127.0.0.1 for replies a real HTTP server will not
// give: no answer at all, a body that breaks off or drips, oversized header
// blocks, exact header bytes. It reads a request (the header block and a
// Content-Length body), records it byte for byte with the connection it came
// on, and writes the reply the test scripted; a keep-alive reply then waits
// for the next request on the same connection. It also counts the
// connections the client closed, so a test sees what a client keeps open.
class RawServer {
public:
    struct Reply {
        std::string bytes;      // written as they stand; may be empty
        bool holdOpen = false;  // then keep the connection open until the client or the server ends it
        bool keepAlive = false; // then read the next request on this connection
        std::string drip;       // after `bytes`, written every dripEvery until the client goes
        std::chrono::milliseconds dripEvery{100};
    };
    using Script = std::function<Reply(const std::string& request)>;

    explicit RawServer(Script script);
    // The same reply to every request.
    explicit RawServer(std::string bytes, bool holdOpen = false);
    ~RawServer();
    RawServer(const RawServer&) = delete;
    RawServer& operator=(const RawServer&) = delete;

    bool running() const { return port_ > 0; }
    int port() const { return port_; }
    std::string baseUrl() const { return "http://127.0.0.1:" + std::to_string(port_); }
    std::string url(const std::string& path) const { return baseUrl() + path; }

    std::vector<std::string> requests() const;
    std::string lastRequest() const; // empty when none came
    // For each request, the connection it came on, numbered from 1 in the
    // order they were accepted.
    std::vector<int> requestConnections() const;
    std::size_t connectionCount() const;
    // Connections the client closed (or reset) while the server still
    // served them: after a reply, waiting for the next request, or mid-drip.
    std::size_t closedByClient() const;

private:
    void acceptLoop();
    void serve(int connection, int number);
    void noteClosedByClient();

    Script script_;
    int listener_ = -1;
    int wakeRead_ = -1, wakeWrite_ = -1; // closing the write end stops every loop
    int port_ = -1;
    std::thread acceptor_;
    mutable std::mutex lock_;
    std::vector<std::thread> connections_;
    std::vector<std::string> requests_;
    std::vector<int> requestConnections_;
    int accepted_ = 0;
    std::size_t closedByClient_ = 0;
};

// A whole HTTP/1.1 reply: the status line (such as "HTTP/1.1 200 OK"), the
// given header lines, "Content-Length" and "Connection: close" unless the
// lines name them, then the body.
std::string rawHttpReply(const std::string& statusLine, const std::vector<std::string>& headerLines,
                         const std::string& body);

} // namespace tessaro::test
