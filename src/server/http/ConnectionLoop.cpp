/*
 * Runs one epoll thread that accepts connections, frames each request, hands complete requests to
 * a worker lane and sends the replies that workers hand back. A Connection moves from Reading to
 * Working to Writing, then back to Reading when kept alive, to Lingering after a refusal, or to
 * Closed. Workers report through completions_ under completionLock_ and wake the loop through the
 * eventfd; only the loop thread touches sockets and Connection objects. Deadlines live in an
 * ordered set of (time, id) pairs, and closed connections are erased only after the events in hand
 * are handled.
 */
#include "server/http/ConnectionLoop.h"

#include "server/http/AddressCounts.h"
#include "server/http/Connection.h"
#include "server/http/WorkerLane.h"

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tessaro::server {

namespace {

// Connection ids start at 2 (nextId_), so these two tags never collide with a connection's id in
// the epoll data.
constexpr std::uint64_t ListenerEventTag = 0;
constexpr std::uint64_t WakeEventTag = 1;
// A kept-alive connection is closed after this many requests.
constexpr unsigned MaxRequestsPerConnection = 1000;
// How long a refused client has to read its reply while what it still sends
// is dropped; a close with unread bytes would reset the connection and could
// take the reply with it.
constexpr std::chrono::seconds LingerTime{2};
// How long accepting pauses when the process has no descriptor left.
constexpr std::chrono::milliseconds AcceptPause{100};
// Bounds the accepts per listener event, so a burst of new clients cannot starve the connections
// already open.
constexpr int AcceptsPerWake = 64;
constexpr std::size_t ReadChunkBytes = 16384;
// Reads of a refused client's bytes in one go, so that a client that sends
// without pause cannot hold this thread.
constexpr unsigned DrainReadsPerWake = 16;

using Reason = ConnectionRefusals::Reason;

// Gives the reason phrase for each status that refuse() sends; any other status reads "Error".
std::string refusalStatusText(int status)
{
    switch (status) {
    case 400:
        return "Bad Request";
    case 408:
        return "Request Timeout";
    case 413:
        return "Payload Too Large";
    case 414:
        return "URI Too Long";
    case 429:
        return "Too Many Requests";
    case 431:
        return "Request Header Fields Too Large";
    case 501:
        return "Not Implemented";
    default:
        return "Error";
    }
}

// Builds a complete plain-text reply that closes the connection. For example, status 429 with the
// 38-character text below gives Content-Length 39, which is the text plus its newline.
std::string refusalReply(int status, std::string_view text)
{
    const std::string body = std::string(text) + "\n";
    return "HTTP/1.1 " + std::to_string(status) + " " + refusalStatusText(status)
         + "\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: " + std::to_string(body.size())
         + "\r\nConnection: close\r\n\r\n" + body;
}

// Renders an IPv6 or IPv4 address as text plus a host-order port; any family other than AF_INET6
// is read as IPv4.
void socketAddressText(const sockaddr_storage& address, std::string& text, int& port)
{
    char buffer[INET6_ADDRSTRLEN] = {};
    if (address.ss_family == AF_INET6) {
        const auto& v6 = reinterpret_cast<const sockaddr_in6&>(address);
        ::inet_ntop(AF_INET6, &v6.sin6_addr, buffer, sizeof buffer);
        port = ntohs(v6.sin6_port);
    } else {
        const auto& v4 = reinterpret_cast<const sockaddr_in&>(address);
        ::inet_ntop(AF_INET, &v4.sin_addr, buffer, sizeof buffer);
        port = ntohs(v4.sin_port);
    }
    text = buffer;
}

} // namespace

// Either descriptor may fail to open; run() checks for negative values and returns false instead
// of serving.
ConnectionLoop::ConnectionLoop(const Options& options, ConnectionRefusals& refusals, AddressCounts& addresses)
    : options_(options)
    , refusals_(refusals)
    , addresses_(addresses)
    , epoll_(::epoll_create1(EPOLL_CLOEXEC))
    , wake_(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC))
{
}

// close() sets fd to -1, so a connection already closed is skipped here and its descriptor is not
// closed twice.
ConnectionLoop::~ConnectionLoop()
{
    for (auto& [id, connection] : connections_)
        if (connection->fd >= 0)
            ::close(connection->fd);
    if (wake_ >= 0)
        ::close(wake_);
    if (epoll_ >= 0)
        ::close(epoll_);
}

// Only sets an atomic flag and bumps the eventfd, so any thread may call it; the write wakes
// epoll_wait, and the loop sees the flag at the top of its next turn.
void ConnectionLoop::stop()
{
    stopRequested_ = true;
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(wake_, &one, sizeof one);
}

// Registers the eventfd and the listener, then loops: it begins a stop once requested, re-adds a
// paused listener, waits until the nearest deadline, handles events, fires due deadlines and
// forgets closed connections. It returns true after a stop once no connection is left, or when
// epoll_wait fails with anything but EINTR.
bool ConnectionLoop::run(int listenFd, WorkerLane& mainLane, WorkerLane& operatorLane)
{
    if (epoll_ < 0 || wake_ < 0 || listenFd < 0)
        return false;
    // stop() before run(): nothing is registered and nothing is served.
    if (stopRequested_)
        return true;
    listen_ = listenFd;
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.u64 = WakeEventTag;
    if (::epoll_ctl(epoll_, EPOLL_CTL_ADD, wake_, &event) != 0)
        return false;
    // Each new connection wakes one of the loops.
    event.events = EPOLLIN | EPOLLEXCLUSIVE;
    event.data.u64 = ListenerEventTag;
    if (::epoll_ctl(epoll_, EPOLL_CTL_ADD, listen_, &event) != 0)
        return false;
    listening_ = true;
    mainLane_ = &mainLane;
    operatorLane_ = &operatorLane;

    std::vector<epoll_event> events(256);
    for (;;) {
        // beginStop runs once; stopping_ then stays set while connections that were Working or
        // Writing finish their replies.
        if (stopRequested_ && !stopping_)
            beginStop();
        if (stopping_ && connections_.empty())
            break;
        Clock::time_point now = Clock::now();
        // After an accept pause, the listener is re-added once the pause has passed. If that
        // fails, listening_ stays false and the wait time of 0 makes the next turn try again.
        if (!listening_ && !stopping_ && now >= listenPausedUntil_) {
            event.events = EPOLLIN | EPOLLEXCLUSIVE;
            event.data.u64 = ListenerEventTag;
            listening_ = ::epoll_ctl(epoll_, EPOLL_CTL_ADD, listen_, &event) == 0;
        }
        const int ready = ::epoll_wait(epoll_, events.data(), static_cast<int>(events.size()), waitMilliseconds(now));
        if (ready < 0 && errno != EINTR)
            break;
        now = Clock::now();
        for (int i = 0; i < ready; ++i) {
            const std::uint64_t tag = events[i].data.u64;
            // A listener event that arrives after the listener was removed in the same batch is
            // ignored.
            if (tag == ListenerEventTag) {
                if (listening_)
                    accept(now);
            } else if (tag == WakeEventTag) {
                // Reading the eventfd resets its counter so that it stops reporting readable; all
                // queued completions are then taken, whatever the count was.
                std::uint64_t count = 0;
                [[maybe_unused]] const ssize_t got = ::read(wake_, &count, sizeof count);
                takeCompletions(now);
            } else if (const auto found = connections_.find(tag); found != connections_.end()) {
                onEvent(*found->second, events[i].events, now);
            }
        }
        // Each due entry leaves the set and the connection's deadline is reset to None before
        // onDeadline runs, so a setDeadline inside it does not try to erase the entry again.
        while (!deadlines_.empty() && deadlines_.begin()->first <= now) {
            const std::uint64_t id = deadlines_.begin()->second;
            deadlines_.erase(deadlines_.begin());
            if (const auto found = connections_.find(id); found != connections_.end()) {
                found->second->deadline = Connection::None;
                onDeadline(*found->second, now);
            }
        }
        forgetClosed();
    }
    return true;
}

// Erasing waits until here so that a Connection& held while an event is handled stays valid until
// that handling ends.
void ConnectionLoop::forgetClosed()
{
    for (const std::uint64_t id : closed_)
        connections_.erase(id);
    closed_.clear();
}

// Waits until the nearest deadline or the end of an accept pause, rounding up so the wait does not
// end just before that time; for example, 2.3 ms ahead gives 3. It returns -1 when nothing bounds
// the wait, and 0 when something is already due.
int ConnectionLoop::waitMilliseconds(Clock::time_point now) const
{
    Clock::time_point until = Clock::time_point::max();
    if (!deadlines_.empty())
        until = deadlines_.begin()->first;
    if (!listening_ && !stopping_)
        until = std::min(until, listenPausedUntil_);
    if (until == Clock::time_point::max())
        return -1;
    if (until <= now)
        return 0;
    return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(until - now).count());
}

// Removes the listener, closes every connection that is not Working or Writing (Lingering ones
// included), and marks the rest to close after their reply; run() ends once connections_ is empty.
void ConnectionLoop::beginStop()
{
    stopping_ = true;
    if (listening_)
        ::epoll_ctl(epoll_, EPOLL_CTL_DEL, listen_, nullptr);
    listening_ = false;
    // Connections whose request is being answered get their reply; the
    // others end now.
    std::vector<Connection*> ending;
    for (auto& [id, connection] : connections_)
        if (connection->phase != Connection::Phase::Working && connection->phase != Connection::Phase::Writing)
            ending.push_back(connection.get());
        else
            connection->closeAfterWrite = true;
    for (Connection* connection : ending)
        close(*connection);
    // Erasing the closed ones at once lets run()'s empty check end the loop on this same turn when
    // nothing was in flight.
    forgetClosed();
}

void ConnectionLoop::accept(Clock::time_point now)
{
    // EAGAIN or any other unhandled error ends the batch; with EPOLLEXCLUSIVE, another loop may
    // already have taken the waiting connection.
    for (int i = 0; i < AcceptsPerWake; ++i) {
        sockaddr_storage remote{};
        socklen_t length = sizeof remote;
        const int fd = ::accept4(listen_, reinterpret_cast<sockaddr*>(&remote), &length, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
                // Out of descriptors: the listener would stay readable and
                // spin this thread, so it rests a moment.
                ::epoll_ctl(epoll_, EPOLL_CTL_DEL, listen_, nullptr);
                listening_ = false;
                listenPausedUntil_ = now + AcceptPause;
                return;
            }
            // An interrupted call, or a connection its client aborted before it was accepted,
            // moves on to the next one.
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            return;
        }
        // The id is also the connection's epoll tag and its key in connections_ and deadlines_.
        auto connection = std::make_unique<Connection>(nextId_++, fd, options_.limits);
        socketAddressText(remote, connection->peer.remoteAddress, connection->peer.remotePort);
        sockaddr_storage local{};
        length = sizeof local;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length);
        socketAddressText(local, connection->peer.localAddress, connection->peer.localPort);

        if (!addresses_.admit(connection->peer.remoteAddress)) {
            // Counted first, then told why and closed at once: a refused
            // connection costs nothing that lasts.
            refusals_.refused(Reason::PerAddressCap, connection->peer.remoteAddress, now);
            const std::string reply = refusalReply(429, "too many connections from your address");
            [[maybe_unused]] const ssize_t written = ::send(fd, reply.data(), reply.size(), MSG_NOSIGNAL);
            ::close(fd);
            continue;
        }
        const int yes = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
        // Edge-triggered, registered once: the connection keeps what the
        // socket is ready for, and reads only while it is reading a request.
        epoll_event event{};
        event.events = EPOLLIN | EPOLLOUT | EPOLLRDHUP | EPOLLET;
        event.data.u64 = connection->id;
        // If registration fails, the count taken by admit is given back, so admit and release stay
        // paired.
        if (::epoll_ctl(epoll_, EPOLL_CTL_ADD, fd, &event) != 0) {
            addresses_.release(connection->peer.remoteAddress);
            ::close(fd);
            continue;
        }
        Connection& added = *connections_.emplace(connection->id, std::move(connection)).first->second;
        // The first request must start and finish its head within headerTime of the accept.
        setDeadline(added, Connection::Header, now + options_.headerTime);
    }
}

// Hang-up and error count as readable and, except for the peer's half-close, as writable, so the
// next recv or send meets the condition and closes the connection.
void ConnectionLoop::onEvent(Connection& connection, std::uint32_t events, Clock::time_point now)
{
    if (events & (EPOLLIN | EPOLLRDHUP | EPOLLHUP | EPOLLERR))
        connection.readable = true;
    if (events & (EPOLLOUT | EPOLLHUP | EPOLLERR))
        connection.writable = true;
    drive(connection, now);
}

// With edge-triggered events it has to keep going until a call returns EAGAIN, or no further event
// would arrive. Pending output goes first, a fully sent reply ends Writing, and reading happens
// only outside Working while the socket may have bytes.
void ConnectionLoop::drive(Connection& connection, Clock::time_point now)
{
    using Phase = Connection::Phase;
    for (;;) {
        if (connection.phase == Phase::Closed)
            return;
        // Output is handled first in every phase, so a queued 100 Continue is sent before more of
        // the body is read.
        if (connection.sent < connection.out.size()) {
            if (!connection.writable)
                return;
            writeOut(connection, now);
            continue;
        }
        if (connection.phase == Phase::Writing) {
            replySent(connection, now);
            continue;
        }
        if (connection.phase == Phase::Working || !connection.readable)
            return;
        if (!readOnce(connection, now))
            return;
    }
}

// Sends from offset sent. EAGAIN clears writable until the next EPOLLOUT edge, EINTR leaves the
// send for drive to retry, and any other failure or a zero-byte send closes the connection.
void ConnectionLoop::writeOut(Connection& connection, Clock::time_point now)
{
    const ssize_t written = ::send(connection.fd, connection.out.data() + connection.sent,
                                   connection.out.size() - connection.sent, MSG_NOSIGNAL);
    if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        connection.writable = false;
        return;
    }
    if (written < 0 && errno == EINTR)
        return;
    if (written <= 0) {
        close(connection);
        return;
    }
    connection.sent += static_cast<std::size_t>(written);
    // The write deadline is for a client that stops taking its reply; one
    // that takes a large reply slowly but steadily keeps it.
    if (connection.phase == Connection::Phase::Writing)
        setDeadline(connection, Connection::Write, now + options_.writeTime);
    // Once everything is sent, the buffer is emptied so that the next bytes queued start at offset
    // 0.
    if (connection.sent == connection.out.size()) {
        connection.out.clear();
        connection.sent = 0;
    }
}

void ConnectionLoop::replySent(Connection& connection, Clock::time_point now)
{
    // After a refusal, only the sending side is shut; the connection keeps reading and dropping
    // until the linger deadline.
    if (connection.lingerAfterWrite) {
        ::shutdown(connection.fd, SHUT_WR);
        connection.phase = Connection::Phase::Lingering;
        // A lingering connection no longer counts against its address.
        uncount(connection);
        setDeadline(connection, Connection::Linger, now + LingerTime);
        return;
    }
    if (connection.closeAfterWrite) {
        close(connection);
        return;
    }
    // Kept alive: a request that came behind this one is read at once, else
    // the connection waits for the next.
    connection.phase = Connection::Phase::Reading;
    // The framer's progress on bytes it already holds is handled like a fresh read, so a complete
    // pipelined request is dispatched without waiting for the socket.
    const RequestFramer::Progress progress = connection.framer.advance();
    const bool started = connection.framer.started();
    // A request already begun gets the header deadline; otherwise keepAliveTime bounds the idle
    // wait.
    setDeadline(connection, started ? Connection::Header : Connection::Idle,
                now + (started ? options_.headerTime : options_.keepAliveTime));
    onProgress(connection, progress, now);
}

// Reads at most one ReadChunkBytes chunk; true tells drive that it may read again.
bool ConnectionLoop::readOnce(Connection& connection, Clock::time_point now)
{
    char buffer[ReadChunkBytes];
    const ssize_t got = ::recv(connection.fd, buffer, sizeof buffer, 0);
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        connection.readable = false;
        return false;
    }
    if (got < 0 && errno == EINTR)
        return true;
    if (got <= 0) {
        close(connection);
        return false;
    }
    if (connection.phase == Connection::Phase::Lingering) {
        // What a refused client still sends is dropped; a client that sends
        // without end is closed at the linger deadline.
        return ++connection.drainedReads % DrainReadsPerWake != 0;
    }
    const bool wasStarted = connection.framer.started();
    const RequestFramer::Progress progress =
        connection.framer.feed(std::string_view(buffer, static_cast<std::size_t>(got)));
    // Only the first bytes after an idle keep-alive wait swap Idle for Header; a new connection
    // keeps the Header deadline that has run since its accept.
    if (!wasStarted && connection.deadline == Connection::Idle && connection.framer.started())
        setDeadline(connection, Connection::Header, now + options_.headerTime);
    onProgress(connection, progress, now);
    return true;
}

// Maps the framer's result: a refusal becomes its status reply, a complete request goes to a
// worker, and the first sign of a body starts the body deadline and, when the client asked for it,
// an interim 100 Continue.
void ConnectionLoop::onProgress(Connection& connection, RequestFramer::Progress progress, Clock::time_point now)
{
    using Progress = RequestFramer::Progress;
    using Refusal = RequestFramer::Refusal;
    const RequestFramer::Limits& limits = options_.limits;
    if (progress == Progress::Refused) {
        switch (connection.framer.refusal()) {
        case Refusal::HeadersTooLarge:
            refuse(connection, 431,
                   "the request has more than " + std::to_string(limits.maxHeaderCount) + " header lines or more than "
                       + std::to_string(limits.maxHeaderBytes) + " bytes of them",
                   Reason::HeadersTooLarge, now);
            break;
        case Refusal::RequestLineTooLong:
            // An over-long request line is counted under the same reason as oversized headers.
            refuse(connection, 414, "the request line is too long", Reason::HeadersTooLarge, now);
            break;
        case Refusal::BodyTooLarge:
            refuse(connection, 413, "the body is larger than " + std::to_string(limits.maxBodyBytes) + " bytes",
                   Reason::BodyTooLarge, now);
            break;
        case Refusal::UnknownCoding:
            refuse(connection, 501, "only the chunked transfer coding is understood", Reason::Malformed, now);
            break;
        default:
            refuse(connection, 400, "the request cannot be read", Reason::Malformed, now);
            break;
        }
        return;
    }
    if (progress == Progress::Complete) {
        dispatch(connection);
        return;
    }
    // bodyStarted makes this run once per request; dispatch clears it for the next request.
    if (connection.framer.readingBody() && !connection.bodyStarted) {
        connection.bodyStarted = true;
        setDeadline(connection, Connection::Body, now + options_.bodyTime);
        if (connection.framer.expectsContinue())
            connection.out.append("HTTP/1.1 100 Continue\r\n\r\n");
    }
}

// The lane is chosen from the path before takeRequest is called, and the request carries the peer
// and whether it is the last on its connection.
void ConnectionLoop::dispatch(Connection& connection)
{
    RequestFramer& framer = connection.framer;
    FramedRequest request;
    request.chunked = framer.chunked();
    const bool operatorRequest = options_.operatorPath && options_.operatorPath(framer.path());
    framer.takeRequest(request.head, request.body);
    request.peer = connection.peer;
    ++connection.requestsAnswered;
    // True when keep-alive is off, when a stop has begun, or at the 1000th request on this
    // connection; for example, requestsAnswered of 1000 gives true.
    request.lastOnConnection =
        options_.keepAliveTime.count() <= 0 || connection.requestsAnswered >= MaxRequestsPerConnection || stopping_;
    connection.phase = Connection::Phase::Working;
    connection.bodyStarted = false;
    // No deadline runs while Working, so a slow worker is not timed here; onDeadline ignores
    // Working anyway.
    setDeadline(connection, Connection::None, {});

    // The job captures only the id, never the Connection, because the client may leave while the
    // worker runs; the loop looks the id up again when the completion comes back.
    auto job = [this, id = connection.id, request = std::move(request)] {
        // options_.answer runs on the lane's thread; only the completions_ list, guarded by
        // completionLock_, is shared with the loop.
        Completion done{id, options_.answer(request)};
        {
            std::lock_guard lock(completionLock_);
            completions_.push_back(std::move(done));
        }
        // One wake-up serves every completion that comes before the loop
        // takes them.
        if (!wakePending_.exchange(true)) {
            const std::uint64_t one = 1;
            [[maybe_unused]] const ssize_t written = ::write(wake_, &one, sizeof one);
        }
    };
    (operatorRequest ? *operatorLane_ : *mainLane_).run(std::move(job));
}

void ConnectionLoop::takeCompletions(Clock::time_point now)
{
    // Clearing the flag before the swap means that a completion pushed after the swap writes the
    // eventfd again and is taken on a later wake.
    wakePending_ = false;
    std::vector<Completion> done;
    {
        std::lock_guard lock(completionLock_);
        done.swap(completions_);
    }
    for (Completion& completion : done) {
        const auto found = connections_.find(completion.id);
        if (found == connections_.end())
            continue;
        Connection& connection = *found->second;
        if (connection.phase == Connection::Phase::Closed) {
            // Its client left while a worker answered.
            closed_.push_back(connection.id);
            continue;
        }
        // out may still hold unsent bytes, such as a 100 Continue, so the reply is appended behind
        // them instead of replacing them.
        if (connection.out.empty())
            connection.out = std::move(completion.reply.bytes);
        else
            connection.out.append(completion.reply.bytes);
        // Once any of the three asks for closing, the connection stays marked, so a stop in
        // progress closes it after this reply.
        connection.closeAfterWrite = connection.closeAfterWrite || completion.reply.close || stopping_;
        connection.phase = Connection::Phase::Writing;
        setDeadline(connection, Connection::Write, now + options_.writeTime);
        // Sent at once: a socket that had room needs no event first.
        connection.writable = true;
        drive(connection, now);
    }
}

// Only counts the refusal, queues the 4xx (which asks the client to close) and enters Writing with
// lingerAfterWrite set; the caller's drive sends it, and replySent then starts the linger.
void ConnectionLoop::refuse(Connection& connection, int status, std::string_view text, Reason reason,
                            Clock::time_point now)
{
    refusals_.refused(reason, connection.peer.remoteAddress, now);
    connection.out.append(refusalReply(status, text));
    connection.lingerAfterWrite = true;
    connection.phase = Connection::Phase::Writing;
    setDeadline(connection, Connection::Write, now + options_.writeTime);
}

// Acts on a due deadline by phase: a late head or body gets a 408, a connection that never started
// a request closes, and a stalled write or an ended linger closes.
void ConnectionLoop::onDeadline(Connection& connection, Clock::time_point now)
{
    switch (connection.phase) {
    case Connection::Phase::Reading:
        if (connection.bodyStarted) {
            refuse(connection, 408, "the request body was not received in time", Reason::BodyTimeout, now);
        } else if (connection.framer.started()) {
            refuse(connection, 408, "the request was not received in time", Reason::HeaderTimeout, now);
        } else {
            // Nothing of a request came: an idle kept-alive connection ends
            // quietly, a new one that never spoke is counted.
            if (connection.requestsAnswered == 0)
                refusals_.refused(Reason::HeaderTimeout, connection.peer.remoteAddress, now);
            close(connection);
            return;
        }
        // No write event may be pending, so writable is assumed and the 408 is sent at once; an
        // EAGAIN clears the flag again.
        connection.writable = true;
        drive(connection, now);
        return;
    case Connection::Phase::Writing:
        refusals_.refused(Reason::WriteTimeout, connection.peer.remoteAddress, now);
        close(connection);
        return;
    case Connection::Phase::Lingering:
        close(connection);
        return;
    case Connection::Phase::Working:
    case Connection::Phase::Closed:
        return;
    }
}

// Keeps at most one entry per connection in deadlines_: the old (time, id) pair is erased before
// the new one goes in, and the kind None only removes. Pairing the time with the id keeps two
// connections due at the same moment apart.
void ConnectionLoop::setDeadline(Connection& connection, int kind, Clock::time_point at)
{
    if (connection.deadline != Connection::None)
        deadlines_.erase({connection.deadlineAt, connection.id});
    connection.deadline = kind;
    connection.deadlineAt = at;
    if (kind != Connection::None)
        deadlines_.insert({at, connection.id});
}

// Releases the address count at most once, whether at the start of lingering or at close.
void ConnectionLoop::uncount(Connection& connection)
{
    if (!connection.counted)
        return;
    connection.counted = false;
    addresses_.release(connection.peer.remoteAddress);
}

// A second close is ignored. The socket leaves epoll before its descriptor is closed, and its
// deadline and address count are cleared.
void ConnectionLoop::close(Connection& connection)
{
    if (connection.phase == Connection::Phase::Closed)
        return;
    ::epoll_ctl(epoll_, EPOLL_CTL_DEL, connection.fd, nullptr);
    ::close(connection.fd);
    connection.fd = -1;
    setDeadline(connection, Connection::None, {});
    uncount(connection);
    // A connection whose request is with a worker stays known until the
    // reply comes back; the others are forgotten once the events in hand
    // are handled.
    const bool working = connection.phase == Connection::Phase::Working;
    connection.phase = Connection::Phase::Closed;
    // A Working connection is left in the map so that takeCompletions can find it and forget it
    // when its worker's reply arrives.
    if (!working)
        closed_.push_back(connection.id);
}

} // namespace tessaro::server
