/*
 * Joins handed-over threads on one background thread, so a caller can give up a std::jthread
 * without blocking on its join. reap queues the thread. run takes the threads one at a time and
 * joins each outside the lock. joinAll waits until the queue is empty and no join is in progress.
 */
#include "search/ThreadReaper.h"

#include <utility>

namespace tessaro::search {

ThreadReaper::ThreadReaper() : thread_([this](std::stop_token stop) { run(stop); })
{
}

ThreadReaper::~ThreadReaper()
{
    // Pending threads are joined before the reaper's own thread is stopped, so no queued thread is
    // left unjoined.
    joinAll();
    thread_.request_stop();
    thread_.join();
}

void ThreadReaper::reap(std::jthread thread)
{
    // A thread that is not joinable has nothing to join and is dropped.
    if (!thread.joinable())
        return;
    {
        std::lock_guard lock(mutex_);
        waiting_.push_back(std::move(thread));
    }
    changed_.notify_all();
}

void ThreadReaper::joinAll()
{
    std::unique_lock lock(mutex_);
    // joining_ counts a thread that has already left the queue but is still being joined; waiting
    // only for an empty queue would return too early.
    changed_.wait(lock, [this] { return waiting_.empty() && joining_ == 0; });
}

void ThreadReaper::run(std::stop_token stop)
{
    std::unique_lock lock(mutex_);
    while (true) {
        // Drains what is waiting before it honours a stop.
        changed_.wait(lock, stop, [this] { return !waiting_.empty(); });
        // The queue can only be empty here when a stop was requested.
        if (waiting_.empty())
            return;
        std::jthread thread = std::move(waiting_.front());
        waiting_.pop_front();
        ++joining_;
        lock.unlock();
        thread.join();
        lock.lock();
        --joining_;
        changed_.notify_all();
    }
}

} // namespace tessaro::search
