#pragma once

#include <httplib.h>

#include <string>
#include <string_view>

namespace tessaro::server {

/// The connection as the HTTP library's request processing sees it on a
/// worker: it reads a request that the connection loop has already received
/// whole (head, then body), and what it writes is kept as the reply, which
/// the loop sends. A worker therefore never waits for a client.
class BufferedStream : public httplib::Stream {
public:
    struct Peer {
        std::string remoteAddress;
        int remotePort = 0;
        std::string localAddress;
        int localPort = 0;
    };

    BufferedStream(std::string_view head, std::string_view body, const Peer& peer)
        : head_(head), body_(body), peer_(peer)
    {
    }

    bool is_readable() const override { return read_ < head_.size() + body_.size(); }
    bool is_writable() const override { return true; }
    ssize_t read(char* ptr, size_t size) override;
    ssize_t write(const char* ptr, size_t size) override;
    void get_remote_ip_and_port(std::string& ip, int& port) const override;
    void get_local_ip_and_port(std::string& ip, int& port) const override;
    /// No socket: nothing on a worker may touch the connection.
    socket_t socket() const override { return INVALID_SOCKET; }

    /// Everything written so far.
    std::string& reply() { return reply_; }

private:
    std::string_view head_;
    std::string_view body_;
    const Peer& peer_;
    std::size_t read_ = 0;
    std::string reply_;
};

} // namespace tessaro::server
