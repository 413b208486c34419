#include "util/http/ConnectionPool.h"

#include "util/http/CurlHandles.h"

#include <array>
#include <atomic>
#include <mutex>

namespace tessaro::util {

// One libcurl share with a lock for each kind of data it holds, as libcurl
// asks: a transfer may hold the DNS lock while another holds the connection
// lock.
struct ConnectionPool::Share {
    CURLSH* handle = nullptr;
    std::array<std::mutex, CURL_LOCK_DATA_LAST> locks;

    Share()
    {
        handle = curl_share_init();
        if (!handle)
            return;
        curl_share_setopt(handle, CURLSHOPT_LOCKFUNC, lock);
        curl_share_setopt(handle, CURLSHOPT_UNLOCKFUNC, unlock);
        curl_share_setopt(handle, CURLSHOPT_USERDATA, this);
        for (curl_lock_data kind : {CURL_LOCK_DATA_CONNECT, CURL_LOCK_DATA_SSL_SESSION, CURL_LOCK_DATA_DNS}) {
            if (curl_share_setopt(handle, CURLSHOPT_SHARE, kind) != CURLSHE_OK) {
                curl_share_cleanup(handle);
                handle = nullptr;
                return;
            }
        }
    }
    // Runs when the last lease ends, so no easy handle uses the share any
    // more; libcurl closes the connections it keeps.
    ~Share()
    {
        if (handle)
            curl_share_cleanup(handle);
    }
    Share(const Share&) = delete;
    Share& operator=(const Share&) = delete;

    static void lock(CURL*, curl_lock_data kind, curl_lock_access, void* self)
    {
        static_cast<Share*>(self)->locks[static_cast<std::size_t>(kind)].lock();
    }
    static void unlock(CURL*, curl_lock_data kind, void* self)
    {
        static_cast<Share*>(self)->locks[static_cast<std::size_t>(kind)].unlock();
    }
};

namespace {

struct PoolState {
    std::mutex lock;
    std::shared_ptr<ConnectionPool::Share> current;
    std::atomic<std::size_t> idleCap{ConnectionPool::DefaultIdleCap};
};

PoolState& pool()
{
    // Never destroyed: a worker may still be in an exchange while the process
    // exits, and the kernel closes the sockets at exit anyway.
    static PoolState* const state = new PoolState;
    return *state;
}

} // namespace

CURLSH* ConnectionPool::Lease::handle() const
{
    return share_ ? share_->handle : nullptr;
}

ConnectionPool::Lease ConnectionPool::acquire()
{
    if (!curlReady())
        return {};
    PoolState& state = pool();
    std::lock_guard guard(state.lock);
    if (!state.current || !state.current->handle)
        state.current = std::make_shared<Share>();
    return Lease(state.current);
}

void ConnectionPool::closeIdle()
{
    std::shared_ptr<Share> old;
    {
        PoolState& state = pool();
        std::lock_guard guard(state.lock);
        old.swap(state.current);
    }
    // `old` goes here, outside the lock: when no exchange holds it, its
    // connections close now, otherwise when the last one ends.
}

void ConnectionPool::setIdleCap(std::size_t connections)
{
    pool().idleCap = connections;
}

std::size_t ConnectionPool::idleCap()
{
    return pool().idleCap;
}

} // namespace tessaro::util
