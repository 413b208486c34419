#pragma once

#include <curl/curl.h>

#include <chrono>
#include <cstddef>
#include <memory>

// The connections, TLS sessions and name lookups that the exchanges of the
// whole process share, on every thread: one libcurl share object with a lock
// per kind of data. Sequential requests to a host travel one open connection,
// and a new connection to a host seen before resumes its TLS session.
//
// An exchange holds a lease on the current share for as long as its easy
// handle lives. Closing the pool starts a new share for later exchanges; the
// old one, with every connection it keeps, is freed when its last lease ends,
// so exchanges in flight finish undisturbed.
//
// Bounds: at most idleCap() connections stay open (libcurl closes the oldest
// idle one past it), a connection idle for IdleTimeout is not reused but
// closed, and a transfer abandoned midway (a stop request, a time-out, a
// failure) closes its connection instead of handing it back.
namespace tessaro::util {

class ConnectionPool {
public:
    struct Share;

    class Lease {
    public:
        Lease() = default;
        explicit Lease(std::shared_ptr<Share> share) : share_(std::move(share)) {}
        // The share to attach with CURLOPT_SHARE; null when none could be made.
        CURLSH* handle() const;

    private:
        std::shared_ptr<Share> share_;
    };

    static constexpr std::chrono::seconds IdleTimeout{60};
    static constexpr std::size_t DefaultIdleCap = 16;

    /// The current share, made on first use.
    static Lease acquire();

    /// Closes every kept connection and forgets TLS sessions and name lookups.
    static void closeIdle();

    /// How many connections the pool keeps; tests lower it.
    static void setIdleCap(std::size_t connections);
    static std::size_t idleCap();
};

} // namespace tessaro::util
