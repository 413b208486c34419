/*
 * Implements a loopback TCP server that serves scripted replies, with one thread per connection.
 * The constructor binds a port the system chooses and starts acceptLoop, which numbers each
 * connection from 1 and starts serve for it. serve cuts whole requests out of the bytes received
 * and records each one with its number under lock_. It then asks the script for a reply and writes
 * it, and after that it drips, holds the connection open, reads the next request or closes. Every
 * blocking wait also polls a pipe's read end, so closing the write end in the destructor wakes all
 * threads at once.
 */
#include "support/RawServer.h"

#include "util/text/AsciiText.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

namespace tessaro::test {

namespace {

enum class Wait { Readable, TimedOut, Stopping };

// Waits until `fd` is readable, `timeoutMs` passed (-1: no limit) or the
// server is stopping.
Wait waitFor(int fd, int wake, int timeoutMs)
{
    // The wake pipe is checked before fd, so stopping wins when both are ready; after its write
    // end closes, poll reports the read end with a hang-up.
    pollfd fds[2] = {{fd, POLLIN, 0}, {wake, POLLIN, 0}};
    while (true) {
        const int ready = poll(fds, 2, timeoutMs);
        if (ready < 0)
            continue;
        if (ready == 0)
            return Wait::TimedOut;
        if (fds[1].revents)
            return Wait::Stopping;
        if (fds[0].revents)
            return Wait::Readable;
    }
}

// Waits until `fd` is readable or the server is stopping; false when stopping.
bool waitReadable(int fd, int wake)
{
    return waitFor(fd, wake, -1) == Wait::Readable;
}

std::size_t contentLength(const std::string& head)
{
    // The search is lower-cased and needs a CRLF in front, so the request line can never match; 17
    // is the length of the searched text, and a missing header gives 0.
    const std::string lower = util::lowerAscii(head);
    const auto at = lower.find("\r\ncontent-length:");
    if (at == std::string::npos)
        return 0;
    return std::strtoul(lower.c_str() + at + 17, nullptr, 10);
}

// False when the peer is gone.
bool writeAll(int fd, const std::string& bytes)
{
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        // MSG_NOSIGNAL keeps a closed peer from raising SIGPIPE, and the failed send then returns
        // false.
        const ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

// The length of the first whole request in `pending`, or npos.
std::size_t wholeRequestLength(const std::string& pending)
{
    const auto end = pending.find("\r\n\r\n");
    if (end == std::string::npos)
        return std::string::npos;
    // Example: for "POST / HTTP/1.1\r\nContent-Length: 5\r\n\r\nhello" the blank line starts at
    // 34, so wanted is 34 + 4 + 5 = 43. That is all 43 bytes; with fewer bytes buffered the result
    // is npos.
    const std::size_t wanted = end + 4 + contentLength(pending.substr(0, end + 2));
    return pending.size() >= wanted ? wanted : std::string::npos;
}

enum class Ended { ByClient, ByServer };

} // namespace

RawServer::RawServer(std::string bytes, bool holdOpen)
    : RawServer([reply = Reply{std::move(bytes), holdOpen}](const std::string&) { return reply; })
{
}

RawServer::RawServer(Script script) : script_(std::move(script))
{
    int wake[2];
    // Every early return leaves port_ at -1, so running() is false; any descriptors already opened
    // are closed by the destructor.
    if (pipe2(wake, O_CLOEXEC) != 0)
        return;
    wakeRead_ = wake[0];
    wakeWrite_ = wake[1];
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener_ < 0)
        return;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The address still has port 0, so bind takes a free port that the system chooses, and
    // getsockname then reads it back.
    socklen_t length = sizeof address;
    if (bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(listener_, 64) != 0
        || getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return;
    port_ = ntohs(address.sin_port);
    acceptor_ = std::thread([this] { acceptLoop(); });
}

RawServer::~RawServer()
{
    // Order matters here. The acceptor is joined first so no connection thread is added after the
    // list is taken, and the read end is closed last because every thread polls it until it
    // returns.
    if (wakeWrite_ >= 0)
        close(wakeWrite_);
    if (acceptor_.joinable())
        acceptor_.join();
    std::vector<std::thread> connections;
    {
        std::lock_guard guard(lock_);
        connections.swap(connections_);
    }
    for (std::thread& connection : connections)
        connection.join();
    if (listener_ >= 0)
        close(listener_);
    if (wakeRead_ >= 0)
        close(wakeRead_);
}

void RawServer::acceptLoop()
{
    // The loop ends only when the wake pipe signals; a failed accept is skipped.
    while (waitReadable(listener_, wakeRead_)) {
        const int connection = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0)
            continue;
        std::lock_guard guard(lock_);
        const int number = ++accepted_;
        connections_.emplace_back([this, connection, number] { serve(connection, number); });
    }
}

void RawServer::serve(int connection, int number)
{
    std::string pending;
    char buffer[16384];
    for (bool first = true;; first = false) {
        // One request: the first is served even when the client sends only
        // part of one (or nothing) before closing its side.
        std::size_t length = wholeRequestLength(pending);
        bool clientClosed = false;
        while (length == std::string::npos) {
            if (!waitReadable(connection, wakeRead_)) {
                close(connection);
                return;
            }
            const ssize_t n = recv(connection, buffer, sizeof buffer, 0);
            if (n <= 0) {
                clientClosed = true;
                break;
            }
            pending.append(buffer, static_cast<std::size_t>(n));
            length = wholeRequestLength(pending);
        }
        // A close before a later request means the client ended a kept-alive connection. Before
        // the first request, whatever arrived, even nothing, is served as the request.
        if (clientClosed && !first) {
            noteClosedByClient();
            break;
        }
        const std::string request = clientClosed ? pending : pending.substr(0, length);
        // Bytes of a pipelined next request stay in pending for the next pass.
        pending.erase(0, request.size());
        {
            std::lock_guard guard(lock_);
            requests_.push_back(request);
            requestConnections_.push_back(number);
        }
        // The script runs without lock_ held, so it may call requests() and the other getters.
        const Reply reply = script_(request);
        if (!writeAll(connection, reply.bytes)) {
            noteClosedByClient();
            break;
        }
        if (!reply.drip.empty()) {
            // Until the client gives up or the server stops.
            Ended ended = Ended::ByServer;
            while (true) {
                // Each wait lasts dripEvery, and a timeout writes one more drip. Readable data is
                // read and dropped, while a read of 0 or an error means the client is gone.
                // Stopping ends the loop without counting a client close.
                const Wait wait = waitFor(connection, wakeRead_, static_cast<int>(reply.dripEvery.count()));
                if (wait == Wait::Stopping)
                    break;
                if (wait == Wait::Readable && recv(connection, buffer, sizeof buffer, 0) <= 0) {
                    ended = Ended::ByClient;
                    break;
                }
                if (wait == Wait::TimedOut && !writeAll(connection, reply.drip)) {
                    ended = Ended::ByClient;
                    break;
                }
            }
            if (ended == Ended::ByClient)
                noteClosedByClient();
            break;
        }
        if (reply.holdOpen) {
            // Until the client gives up or the server stops.
            while (waitReadable(connection, wakeRead_)) {
                if (recv(connection, buffer, sizeof buffer, 0) <= 0) {
                    noteClosedByClient();
                    break;
                }
            }
            break;
        }
        // With keep-alive and the client still open, the loop reads the next request; a client
        // that already closed gets no further reads.
        if (!reply.keepAlive || clientClosed)
            break;
    }
    close(connection);
}

void RawServer::noteClosedByClient()
{
    std::lock_guard guard(lock_);
    ++closedByClient_;
}

std::string rawHttpReply(const std::string& statusLine, const std::vector<std::string>& headerLines,
                         const std::string& body)
{
    auto names = [&](const std::string& name) {
        return std::any_of(headerLines.begin(), headerLines.end(), [&](const std::string& line) {
            // A line names the header when it starts with the name in any case followed directly
            // by a colon: "content-length: 3" names Content-Length, "Content-Lengthy: 3" does not.
            return line.size() > name.size() && line[name.size()] == ':' && util::startsWithNoCase(line, name);
        });
    };
    std::string reply = statusLine + "\r\n";
    for (const std::string& line : headerLines)
        reply += line + "\r\n";
    // A Transfer-Encoding line also suppresses the added length; with body "abc" and neither line,
    // "Content-Length: 3" is added.
    if (!names("Content-Length") && !names("Transfer-Encoding"))
        reply += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    if (!names("Connection"))
        reply += "Connection: close\r\n";
    return reply + "\r\n" + body;
}

std::vector<std::string> RawServer::requests() const
{
    std::lock_guard guard(lock_);
    return requests_;
}

std::string RawServer::lastRequest() const
{
    std::lock_guard guard(lock_);
    return requests_.empty() ? std::string() : requests_.back();
}

std::vector<int> RawServer::requestConnections() const
{
    std::lock_guard guard(lock_);
    return requestConnections_;
}

std::size_t RawServer::connectionCount() const
{
    std::lock_guard guard(lock_);
    return static_cast<std::size_t>(accepted_);
}

std::size_t RawServer::closedByClient() const
{
    std::lock_guard guard(lock_);
    return closedByClient_;
}

} // namespace tessaro::test
