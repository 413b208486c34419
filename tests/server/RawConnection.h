#pragma once

// A client connection as a test drives it byte by byte: from a source
// address of its choice (all of 127/8 is loopback on Linux, so each test
// client can be a different address), sending what it likes when it likes.

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

namespace tessaro::server::test {

class RawConnection {
public:
    // Connects from `source` (port chosen by the system) to 127.0.0.1:`port`.
    RawConnection(const std::string& source, int port);
    ~RawConnection();
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;

    bool connected() const { return fd_ >= 0; }
    // Sends all of `bytes`; false once the service has closed or reset.
    bool send(std::string_view bytes);
    // Reads what has come within `limit`; stops early when the service
    // closes (closed() says so then).
    std::string read(std::chrono::milliseconds limit);
    // Reads until `text` has come, the service closes or `limit` passes.
    std::string readUntil(std::string_view text, std::chrono::milliseconds limit);
    // Sends the pieces `next` gives (an empty one ends them) while reading
    // what comes back, as a client that reads a reply as soon as it comes;
    // stops once `text` has come, the service closes or `limit` passes.
    // What came back; `sentAll` says whether every piece went out.
    std::string sendWhileReading(const std::function<std::string_view()>& next, std::string_view text,
                                 std::chrono::milliseconds limit, bool& sentAll);
    bool closed() const { return closed_; }
    void close();

private:
    int fd_ = -1;
    bool closed_ = false;
};

} // namespace tessaro::server::test
