#include "server/http/ListeningSocket.h"

#include <cerrno>
#include <cstring>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tessaro::server {

ListeningSocket::~ListeningSocket()
{
    close();
}

void ListeningSocket::close()
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

int ListeningSocket::open(const std::string& host, int port)
{
    close();
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(port);
    if (const int failed = ::getaddrinfo(host.empty() ? nullptr : host.c_str(), service.c_str(), &hints, &found)) {
        error_ = std::string("the address cannot be resolved: ") + ::gai_strerror(failed);
        return 0;
    }
    error_ = "no address to listen on";
    for (const addrinfo* at = found; at; at = at->ai_next) {
        const int fd = ::socket(at->ai_family, at->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, at->ai_protocol);
        if (fd < 0) {
            error_ = std::strerror(errno);
            continue;
        }
        const int yes = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        if (at->ai_family == AF_INET6) {
            // "::" takes IPv4 clients too.
            const int no = 0;
            ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &no, sizeof no);
        }
        if (::bind(fd, at->ai_addr, at->ai_addrlen) != 0 || ::listen(fd, SOMAXCONN) != 0) {
            error_ = std::strerror(errno);
            ::close(fd);
            continue;
        }
        sockaddr_storage bound{};
        socklen_t length = sizeof bound;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &length);
        const int boundPort = bound.ss_family == AF_INET6
                                ? ntohs(reinterpret_cast<const sockaddr_in6&>(bound).sin6_port)
                                : ntohs(reinterpret_cast<const sockaddr_in&>(bound).sin_port);
        fd_ = fd;
        error_.clear();
        ::freeaddrinfo(found);
        return boundPort;
    }
    ::freeaddrinfo(found);
    return 0;
}

} // namespace tessaro::server
