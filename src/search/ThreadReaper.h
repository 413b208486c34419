#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <thread>

namespace tessaro::search {

/// Joins finished or stopped threads on a thread of its own. The UI thread
/// must never join a worker: at that moment the worker may be waiting for the
/// UI thread (a control access, a hand-over), so it hands the thread here.
class ThreadReaper {
public:
    ThreadReaper();
    /// Joins every thread handed over so far, then its own.
    ~ThreadReaper();
    ThreadReaper(const ThreadReaper&) = delete;
    ThreadReaper& operator=(const ThreadReaper&) = delete;

    /// Takes `thread` to be joined; an empty thread is ignored. A thread may
    /// hand over itself.
    void reap(std::jthread thread);

    /// Waits until every thread handed over so far has been joined. Must not
    /// be called by a thread that is itself waiting to be joined.
    void joinAll();

private:
    void run(std::stop_token stop);

    std::mutex mutex_;
    std::condition_variable_any changed_;
    std::deque<std::jthread> waiting_;
    std::size_t joining_ = 0; // taken from waiting_, join not yet returned
    std::jthread thread_;     // last: started after the members it uses
};

} // namespace tessaro::search
