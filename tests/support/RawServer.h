#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tessaro::test {

// A bare TCP server on 127.0.0.1 for replies a real HTTP server will not
// give: no answer at all, a body that breaks off, oversized header blocks,
// exact header bytes. It reads one request per connection (the header block
// and a Content-Length body), records it byte for byte, and writes the reply
// the test scripted.
class RawServer {
public:
    struct Reply {
        std::string bytes;      // written as they stand; may be empty
        bool holdOpen = false;  // then keep the connection open until the server stops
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
    std::string lastRequest() const;  // empty when none came

private:
    void acceptLoop();
    void serve(int connection);

    Script script_;
    int listener_ = -1;
    int wakeRead_ = -1, wakeWrite_ = -1;  // closing the write end stops every loop
    int port_ = -1;
    std::thread acceptor_;
    mutable std::mutex lock_;
    std::vector<std::thread> connections_;
    std::vector<std::string> requests_;
};

// A whole HTTP/1.1 reply: the status line (such as "HTTP/1.1 200 OK"), the
// given header lines, "Content-Length" and "Connection: close" unless the
// lines name them, then the body.
std::string rawHttpReply(const std::string& statusLine, const std::vector<std::string>& headerLines,
                         const std::string& body);

} // namespace tessaro::test
