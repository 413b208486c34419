#pragma once

#include "server/http/BufferedStream.h"
#include "server/http/RequestFramer.h"

#include <chrono>
#include <cstdint>
#include <string>

namespace tessaro::server {

/// One client connection as the connection loop keeps it.
struct Connection {
    enum class Phase {
        Reading,   ///< receiving a request (or idle between two)
        Working,   ///< its request is with a worker
        Writing,   ///< sending the reply
        Lingering, ///< refused: its reply is sent, what it still sends is dropped
        Closed,    ///< its socket is closed
    };
    enum Deadline { None, Header, Body, Idle, Write, Linger };

    Connection(std::uint64_t id, int fd, RequestFramer::Limits limits) : id(id), fd(fd), framer(limits) {}

    std::uint64_t id;
    int fd;
    BufferedStream::Peer peer;
    Phase phase = Phase::Reading;
    RequestFramer framer;
    bool bodyStarted = false; ///< the body deadline runs
    std::string out;          ///< bytes to send, from `sent` on
    std::size_t sent = 0;
    bool closeAfterWrite = false;
    bool lingerAfterWrite = false;
    bool readable = false; ///< the socket may have bytes (edge-triggered)
    bool writable = false; ///< the socket may take bytes
    unsigned drainedReads = 0;
    int deadline = None;
    std::chrono::steady_clock::time_point deadlineAt{};
    unsigned requestsAnswered = 0;
    bool counted = true; ///< counted among its address's open connections
};

} // namespace tessaro::server
