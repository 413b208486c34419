#pragma once

#include "server/ServiceLog.h"
#include "server/http/ServiceMetrics.h"

#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>

namespace tessaro::server {

/// Connections the connection loop refused or cut off: each is counted in
/// the metrics under its reason, and each reason is logged at most once a
/// minute per client address, so a flood of them cannot flood the log. A
/// line names the address and the bound, never a byte the client sent.
class ConnectionRefusals {
public:
    enum class Reason {
        PerAddressCap,   ///< MaxConnectionsPerAddress connections were open from the address
        HeaderTimeout,   ///< the request line and headers took longer than HeaderSeconds
        BodyTimeout,     ///< the body took longer than BodySeconds
        HeadersTooLarge, ///< more header lines than MaxHeaderCount, or more bytes than MaxHeaderBytes
        BodyTooLarge,    ///< a body over MaxBodyBytes
        WriteTimeout,    ///< none of the reply was taken for WriteSeconds
        Malformed,       ///< the request could not be framed
    };

    /// Any connection loop's thread may report.
    /// Every reason shows in the metrics from the start, with 0.
    ConnectionRefusals(ServiceLog& log, ServiceMetrics& metrics);

    void refused(Reason reason, const std::string& address, std::chrono::steady_clock::time_point now);

    /// The metrics label of `reason`.
    static std::string_view label(Reason reason);

private:
    ServiceLog& log_;
    ServiceMetrics& metrics_;
    std::mutex mutex_; // guards lastLogged_
    std::map<std::pair<Reason, std::string>, std::chrono::steady_clock::time_point> lastLogged_;
};

} // namespace tessaro::server
