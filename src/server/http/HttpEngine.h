#pragma once

#include "server/http/BufferedStream.h"

#include <httplib.h>

#include <string>

namespace tessaro::server {

/// One request received whole by the connection loop, for a worker.
struct FramedRequest {
    std::string head; ///< request line and header lines as sent
    std::string body; ///< decoded when it came in chunks
    bool chunked = false;
    /// The loop will close the connection after this reply (keep-alive off,
    /// or the connection's last request).
    bool lastOnConnection = false;
    BufferedStream::Peer peer;
};

/// The reply to a FramedRequest, as bytes for the loop to send.
struct FramedReply {
    std::string bytes;
    bool close = false; ///< the connection ends after it
};

/// The HTTP library's server with its routes and request parsing, answering
/// requests the connection loop has received instead of reading sockets of
/// its own.
class HttpEngine : public httplib::Server {
public:
    HttpEngine();

    /// Runs the routes for `request` on the calling thread.
    FramedReply answer(const FramedRequest& request);
};

} // namespace tessaro::server
