/*
 * Keeps one process-wide record of the embedded service's start state, root and key behind a
 * mutex, and wakes waiting threads through a condition variable on each change. The three
 * announcing functions all go through change(), which replaces state, root and key together under
 * the lock. The readers return the root or key only in the Published state, so both Pending and
 * None read as empty.
 */
#include "settings/EmbeddedServiceAddress.h"
// followsEmbeddedService() is defined beside the settings table it reads, in
// Settings.cpp.

#include <condition_variable>
#include <mutex>

namespace tessaro::settings {

namespace {

enum class StartState { None, Pending, Published };

struct Shared {
    std::mutex mutex;
    std::condition_variable_any changed;
    StartState state = StartState::None;
    std::string root;
    std::string key;
};

Shared& shared()
{
    static Shared instance;
    return instance;
}

void change(StartState state, std::string root, std::string key = {})
{
    Shared& s = shared();
    {
        std::lock_guard lock(s.mutex);
        s.state = state;
        s.root = std::move(root);
        s.key = std::move(key);
    }
    // Every change wakes all waiters, so a wait for a Pending start ends on both publishing and
    // abandoning.
    s.changed.notify_all();
}

} // namespace

void expectEmbeddedService()
{
    change(StartState::Pending, {});
}

void publishEmbeddedService(std::string root, std::string accessKey)
{
    change(StartState::Published, std::move(root), std::move(accessKey));
}

void abandonEmbeddedService()
{
    change(StartState::None, {});
}

std::string embeddedServiceRoot()
{
    Shared& s = shared();
    std::lock_guard lock(s.mutex);
    return s.state == StartState::Published ? s.root : std::string();
}

std::string embeddedServiceKey()
{
    Shared& s = shared();
    std::lock_guard lock(s.mutex);
    return s.state == StartState::Published ? s.key : std::string();
}

std::string awaitEmbeddedService(std::stop_token stop, std::chrono::milliseconds limit)
{
    Shared& s = shared();
    std::unique_lock lock(s.mutex);
    // The predicate holds at once when no start is pending, so there is no wait then; after a
    // timeout or stop the state is still Pending, and the line below gives empty.
    s.changed.wait_for(lock, stop, limit, [&s] { return s.state != StartState::Pending; });
    return s.state == StartState::Published ? s.root : std::string();
}

} // namespace tessaro::settings
