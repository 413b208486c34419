#include "server/http/HttpEngine.h"

#include <algorithm>
#include <limits>
#include <string_view>

namespace tessaro::server {

namespace {

// Whether the head of `reply` says "Connection: close", or its status asks
// the connection to end: a 400 means the client and the service did not
// agree on what it sent.
bool replyEndsConnection(std::string_view reply)
{
    std::string_view head = reply.substr(0, reply.find("\r\n\r\n"));
    if (head.starts_with("HTTP/1.1 400 "))
        return true;
    for (std::size_t at = head.find("\r\n"); at != std::string_view::npos; at = head.find("\r\n", at + 2)) {
        std::string_view line = head.substr(at + 2);
        line = line.substr(0, line.find("\r\n"));
        constexpr std::string_view Name = "connection:";
        if (line.size() < Name.size())
            continue;
        const bool named = std::equal(Name.begin(), Name.end(), line.begin(), [](char a, char b) {
            return a == (b >= 'A' && b <= 'Z' ? static_cast<char>(b - 'A' + 'a') : b);
        });
        if (named && line.substr(Name.size()).find("close") != std::string_view::npos)
            return true;
    }
    return false;
}

} // namespace

HttpEngine::HttpEngine()
{
    // The library takes a server without a listening socket for one that
    // is shutting down, and then ends a reply made by a content provider
    // (a release file) before its first byte. This server never listens on
    // a socket of its own; a value that names no socket says that it runs.
    svr_sock_ = std::numeric_limits<int>::max();
}

FramedReply HttpEngine::answer(const FramedRequest& request)
{
    BufferedStream stream(request.head, request.body, request.peer);
    bool closed = false;
    const bool chunked = request.chunked;
    const std::size_t bodyBytes = request.body.size();
    process_request(stream, request.lastOnConnection, closed, [chunked, bodyBytes](httplib::Request& parsed) {
        // The loop has answered "100 Continue" itself and read the body;
        // a body that came in chunks reaches the routes decoded, with its
        // length.
        parsed.headers.erase("Expect");
        if (chunked) {
            parsed.headers.erase("Transfer-Encoding");
            parsed.headers.erase("Content-Length");
            parsed.headers.emplace("Content-Length", std::to_string(bodyBytes));
        }
    });
    FramedReply reply;
    reply.bytes = std::move(stream.reply());
    reply.close = closed || request.lastOnConnection || reply.bytes.empty() || replyEndsConnection(reply.bytes);
    return reply;
}

} // namespace tessaro::server
