#include "server/http/ConnectionRefusals.h"

namespace tessaro::server {

namespace {

constexpr std::chrono::minutes RefusalLogInterval{1};
// Addresses remembered for the log's interval at most; past it, entries
// older than the interval are dropped, and while all are younger a new
// address is counted but not logged.
constexpr std::size_t MaxRefusalAddresses = 4096;

std::string_view refusalDescription(ConnectionRefusals::Reason reason)
{
    using Reason = ConnectionRefusals::Reason;
    switch (reason) {
    case Reason::PerAddressCap:
        return "refused: as many connections as MaxConnectionsPerAddress allows are open from it";
    case Reason::HeaderTimeout:
        return "cut off: its request line and headers took longer than HeaderSeconds";
    case Reason::BodyTimeout:
        return "cut off: its request body took longer than BodySeconds";
    case Reason::HeadersTooLarge:
        return "refused (431): more header lines than MaxHeaderCount or more bytes than MaxHeaderBytes";
    case Reason::BodyTooLarge:
        return "refused (413): a body larger than MaxBodyBytes";
    case Reason::WriteTimeout:
        return "cut off: it took none of its reply for WriteSeconds";
    case Reason::Malformed:
        return "refused: a request that cannot be framed";
    }
    return "refused";
}

} // namespace

ConnectionRefusals::ConnectionRefusals(ServiceLog& log, ServiceMetrics& metrics) : log_(log), metrics_(metrics)
{
    for (const Reason reason :
         {Reason::PerAddressCap, Reason::HeaderTimeout, Reason::BodyTimeout, Reason::HeadersTooLarge,
          Reason::BodyTooLarge, Reason::WriteTimeout, Reason::Malformed})
        metrics_.countRefusedConnection(label(reason), 0);
}

std::string_view ConnectionRefusals::label(Reason reason)
{
    switch (reason) {
    case Reason::PerAddressCap:
        return "per-address-cap";
    case Reason::HeaderTimeout:
        return "header-timeout";
    case Reason::BodyTimeout:
        return "body-timeout";
    case Reason::HeadersTooLarge:
        return "headers-too-large";
    case Reason::BodyTooLarge:
        return "body-too-large";
    case Reason::WriteTimeout:
        return "write-timeout";
    case Reason::Malformed:
        return "malformed";
    }
    return "other";
}

void ConnectionRefusals::refused(Reason reason, const std::string& address, std::chrono::steady_clock::time_point now)
{
    metrics_.countRefusedConnection(label(reason));
    std::lock_guard lock(mutex_);
    const auto key = std::make_pair(reason, address);
    if (const auto found = lastLogged_.find(key); found != lastLogged_.end()) {
        if (now - found->second < RefusalLogInterval)
            return;
        found->second = now;
    } else {
        if (lastLogged_.size() >= MaxRefusalAddresses)
            std::erase_if(lastLogged_, [now](const auto& entry) { return now - entry.second >= RefusalLogInterval; });
        if (lastLogged_.size() >= MaxRefusalAddresses)
            return;
        lastLogged_.emplace(key, now);
    }
    log_.warning("connection from " + address + " " + std::string(refusalDescription(reason))
                 + " (logged once a minute per address)");
}

} // namespace tessaro::server
