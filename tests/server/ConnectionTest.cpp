// How the service treats a connection as such: a client that is slow to send
// its request is still answered when the service keeps no connections.
#include "RunningService.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

namespace tessaro::server::connection_test {
namespace {

using test::RunningService;

// Connects to 127.0.0.1:`port`, waits `pause`, then sends `request` and
// reads until the service closes the connection (at most 10 s).
std::string exchangeAfterPause(int port, std::chrono::milliseconds pause, const std::string& request)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return {};
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    std::string reply;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        timeval limit{.tv_sec = 10, .tv_usec = 0};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        std::this_thread::sleep_for(pause);
        if (::send(fd, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size())) {
            char buffer[4096];
            for (ssize_t got; (got = ::recv(fd, buffer, sizeof buffer, 0)) > 0;)
                reply.append(buffer, static_cast<std::size_t>(got));
        }
    }
    ::close(fd);
    return reply;
}

TEST(Connection, ASlowRequestIsAnsweredAndTheConnectionThenClosedWhenNoneAreKept)
{
    ServiceConfig config;
    config.keepAliveSeconds = 0;
    RunningService service(config);
    ASSERT_TRUE(service.running());

    const std::string reply = exchangeAfterPause(service.port(), std::chrono::milliseconds(300),
                                                 "GET /healthz HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    EXPECT_TRUE(reply.starts_with("HTTP/1.1 200")) << reply;
    EXPECT_NE(reply.find("Connection: close\r\n"), std::string::npos) << reply;
}

} // namespace
} // namespace tessaro::server::connection_test
