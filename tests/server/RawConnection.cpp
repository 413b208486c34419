/*
 * Opens a TCP socket from a chosen loopback source address to the service's port and drives it
 * with blocking sends and poll-bounded reads. Each read loop sets one deadline on entry and
 * recomputes the time left on every pass, so data arriving slowly cannot stretch the total wait. A
 * zero-byte or failed recv sets closed_, and every read loop checks it before polling again. After
 * close() drops the descriptor, send returns false and reads return an empty string at once.
 */
#include "RawConnection.h"

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tessaro::server::test {

RawConnection::RawConnection(const std::string& source, int port)
{
    // SOCK_CLOEXEC keeps the descriptor out of any program exec'd from this process. A failed
    // socket leaves fd_ at -1, so connected() returns false.
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0)
        return;
    // The port stays zero from value-initialization, so bind fixes the source address and lets the
    // system pick the port.
    sockaddr_in from{};
    from.sin_family = AF_INET;
    ::inet_pton(AF_INET, source.c_str(), &from.sin_addr);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(static_cast<uint16_t>(port));
    // Bind has to come before connect, or connect would choose the source address itself. If
    // either call fails the socket is closed, so connected() reports false.
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0
        || ::connect(fd_, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0)
        close();
}

RawConnection::~RawConnection()
{
    close();
}

void RawConnection::close()
{
    if (fd_ >= 0)
        ::close(fd_);
    // Resetting to -1 makes a second close do nothing, including the destructor's call after an
    // explicit close().
    fd_ = -1;
}

bool RawConnection::send(std::string_view bytes)
{
    while (fd_ >= 0 && !bytes.empty()) {
        // MSG_NOSIGNAL turns a write to a socket the peer has closed into an error return instead
        // of SIGPIPE, which would end the test process.
        const ssize_t sent = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent <= 0)
            return false;
        // A partial send only shortens the view, and the loop repeats until every byte is out.
        bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
    return fd_ >= 0;
}

std::string RawConnection::read(std::chrono::milliseconds limit)
{
    return readUntil({}, limit);
}

std::string RawConnection::readUntil(std::string_view text, std::chrono::milliseconds limit)
{
    std::string got;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // With an empty text the loop runs until the deadline or a close. Otherwise it stops as soon
    // as text appears anywhere in what has come so far.
    while (fd_ >= 0 && !closed_ && (text.empty() || got.find(text) == std::string::npos)) {
        // Rounding up keeps a sub-millisecond remainder from becoming a zero timeout: 0.4 ms left
        // polls for 1 ms.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            break;
        pollfd wait{.fd = fd_, .events = POLLIN, .revents = 0};
        // After a poll timeout or error the loop goes round again, and the deadline check ends it.
        if (::poll(&wait, 1, static_cast<int>(left.count())) <= 0)
            continue;
        char buffer[65536];
        const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
        if (n <= 0)
            closed_ = true;
        else
            got.append(buffer, static_cast<std::size_t>(n));
    }
    return got;
}

} // namespace tessaro::server::test

namespace tessaro::server::test {

std::string RawConnection::sendWhileReading(const std::function<std::string_view()>& next, std::string_view text,
                                            std::chrono::milliseconds limit, bool& sentAll)
{
    std::string got;
    std::string_view piece = next();
    sentAll = false;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (fd_ >= 0 && !closed_ && got.find(text) == std::string::npos) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            break;
        // POLLOUT is asked for only while a piece remains, so an idle poll does not wake at once
        // on a writable socket.
        pollfd wait{.fd = fd_, .events = static_cast<short>(POLLIN | (piece.empty() ? 0 : POLLOUT)), .revents = 0};
        if (::poll(&wait, 1, static_cast<int>(left.count())) <= 0)
            continue;
        // When both are ready, reading wins, so replies are drained before more is written. EAGAIN
        // from the non-blocking recv is ignored.
        if (wait.revents & POLLIN) {
            char buffer[65536];
            const ssize_t n = ::recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT);
            if (n == 0 || (n < 0 && errno != EAGAIN))
                closed_ = true;
            else if (n > 0)
                got.append(buffer, static_cast<std::size_t>(n));
        } else if (wait.revents & POLLOUT) {
            const ssize_t n = ::send(fd_, piece.data(), piece.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
            // A hard send error drops the pending piece without asking next for another. Writing
            // stops, sentAll stays false, and only reading goes on.
            if (n < 0 && errno != EAGAIN) {
                piece = {};
                continue;
            }
            if (n > 0)
                piece.remove_prefix(static_cast<std::size_t>(n));
            if (piece.empty()) {
                // An empty piece from next ends sending and sets sentAll.
                piece = next();
                sentAll = piece.empty();
            }
        } else if (wait.revents & (POLLERR | POLLHUP)) {
            closed_ = true;
        }
    }
    return got;
}

} // namespace tessaro::server::test
