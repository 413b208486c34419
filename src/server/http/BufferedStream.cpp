/*
 * Serves a request already held in memory to the HTTP library. Reads go through the head and then
 * the body, writes are collected into the reply, and the peer addresses come from the stored Peer.
 */
#include "server/http/BufferedStream.h"

#include <algorithm>
#include <cstring>

namespace tessaro::server {

ssize_t BufferedStream::read(char* ptr, size_t size)
{
    std::size_t copied = 0;
    while (copied < size && is_readable()) {
        const bool inHead = read_ < head_.size();
        // read_ counts bytes across both views. For example, with a 100-byte head and read_ at
        // 130, reading resumes at offset 30 of the body.
        const std::string_view from = inHead ? head_.substr(read_) : body_.substr(read_ - head_.size());
        const std::size_t take = std::min(size - copied, from.size());
        std::memcpy(ptr + copied, from.data(), take);
        copied += take;
        read_ += take;
    }
    return static_cast<ssize_t>(copied);
}

ssize_t BufferedStream::write(const char* ptr, size_t size)
{
    reply_.append(ptr, size);
    return static_cast<ssize_t>(size);
}

void BufferedStream::get_remote_ip_and_port(std::string& ip, int& port) const
{
    ip = peer_.remoteAddress;
    port = peer_.remotePort;
}

void BufferedStream::get_local_ip_and_port(std::string& ip, int& port) const
{
    ip = peer_.localAddress;
    port = peer_.localPort;
}

} // namespace tessaro::server
