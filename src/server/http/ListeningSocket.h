#pragma once

#include <string>

namespace tessaro::server {

/// The service's listening socket. It is bound with SO_REUSEADDR alone
/// (never SO_REUSEPORT), so an address another process listens on cannot be
/// bound a second time: the second service is refused instead of sharing
/// the port unseen.
class ListeningSocket {
public:
    ListeningSocket() = default;
    ~ListeningSocket();
    ListeningSocket(const ListeningSocket&) = delete;
    ListeningSocket& operator=(const ListeningSocket&) = delete;

    /// Binds `host`:`port` (port 0 takes a free one) and listens,
    /// non-blocking. The port bound, or 0 with error() saying why.
    int open(const std::string& host, int port);
    void close();

    int fd() const { return fd_; }
    const std::string& error() const { return error_; }

private:
    int fd_ = -1;
    std::string error_;
};

} // namespace tessaro::server
