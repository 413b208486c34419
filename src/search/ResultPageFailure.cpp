#include "search/ResultPageFailure.h"

namespace tessaro::search {

namespace {

// The number the status text starts with: an HTTP status, or 7xx for a
// request that failed on this side; 0 when there is none.
int leadingCode(const std::string& statusText)
{
    int code = 0;
    for (char c : statusText) {
        if (c < '0' || c > '9' || code > 999)
            break;
        code = code * 10 + (c - '0');
    }
    return code;
}

} // namespace

std::string resultPageFailure(const util::PageReply& reply)
{
    if (!reply.readFailure.empty())
        return reply.readFailure;
    if (leadingCode(reply.statusText) >= 400)
        return reply.statusText;
    return {};
}

} // namespace tessaro::search
