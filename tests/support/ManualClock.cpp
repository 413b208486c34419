#include "support/ManualClock.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace tessaro::test {

// Tells every clock a thread waited on, and that still exists, that the
// thread has ended: a thread woken by a move may finish its work and end
// instead of waiting again.
struct ManualClock::ThreadEnd {
    std::vector<std::weak_ptr<Shared>> clocks;

    void add(const std::shared_ptr<Shared>& shared)
    {
        std::erase_if(clocks, [](const std::weak_ptr<Shared>& clock) { return clock.expired(); });
        const bool known = std::any_of(clocks.begin(), clocks.end(), [&](const std::weak_ptr<Shared>& clock) {
            return clock.lock() == shared;
        });
        if (!known)
            clocks.push_back(shared);
    }

    ~ThreadEnd()
    {
        for (const std::weak_ptr<Shared>& clock : clocks) {
            if (const std::shared_ptr<Shared> shared = clock.lock()) {
                {
                    std::lock_guard guard(shared->lock);
                    shared->ended.insert(std::this_thread::get_id());
                }
                shared->changed.notify_all();
            }
        }
    }
};

ManualClock::ManualClock(server::StoreTime wallStart)
    : wall_(wallStart)
    // A machine that has been up a day: no reading is near the clock's zero.
    , monotonic_(Instant(std::chrono::hours(24)))
{
}

server::StoreTime ManualClock::now() const
{
    std::lock_guard guard(shared_->lock);
    return wall_;
}

ManualClock::Instant ManualClock::monotonic() const
{
    std::lock_guard guard(shared_->lock);
    return monotonic_;
}

bool ManualClock::waitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable_any& wake, Instant deadline,
                            std::stop_token stop, const std::function<bool()>& ready)
{
    thread_local ThreadEnd threadEnd;
    threadEnd.add(shared_);
    const auto isReady = [&ready] { return ready && ready(); };
    Waiter self{std::this_thread::get_id(), deadline, lock.mutex(), &wake};
    {
        std::lock_guard guard(shared_->lock);
        waiters_.push_back(&self);
    }
    // Runs under the caller's mutex before each block. The time is read and
    // the wait marked blocked in one step under the clock's lock, and a move
    // notifies a blocked wait under the caller's mutex: so a wait either sees
    // the new time here or is blocked when the move's notify comes.
    wake.wait(lock, stop, [&] {
        const bool readyNow = isReady();
        bool blocks = false;
        {
            std::lock_guard guard(shared_->lock);
            blocks = !readyNow && monotonic_ < deadline;
            self.blocked = blocks;
            self.blockedAt = moves_;
        }
        shared_->changed.notify_all();
        return !blocks;
    });
    {
        // Ended by a stop, the last look may have marked it blocked.
        std::lock_guard guard(shared_->lock);
        self.blocked = false;
    }
    // Left outside the caller's mutex: a move may be waiting for that mutex
    // to notify this or another wait.
    lock.unlock();
    {
        std::lock_guard notifying(notifying_);
        std::lock_guard guard(shared_->lock);
        waiters_.remove(&self);
    }
    shared_->changed.notify_all();
    lock.lock();
    return isReady();
}

std::pair<std::set<std::thread::id>, std::uint64_t> ManualClock::move(std::chrono::milliseconds step)
{
    std::set<std::thread::id> woken;
    std::uint64_t move = 0;
    std::lock_guard notifying(notifying_);
    std::vector<std::pair<std::mutex*, std::condition_variable_any*>> due;
    {
        std::lock_guard guard(shared_->lock);
        wall_ += step.count();
        monotonic_ += step;
        move = ++moves_;
        // A thread id that ended before this move may be taken by a new
        // thread; only ends after it count.
        shared_->ended.clear();
        // A wait not blocked yet reads the new time before it blocks.
        for (const Waiter* waiter : waiters_) {
            if (waiter->blocked && waiter->deadline <= monotonic_) {
                due.emplace_back(waiter->mutex, waiter->wake);
                woken.insert(waiter->thread);
            }
        }
    }
    for (const auto& [mutex, wake] : due) {
        std::lock_guard caller(*mutex);
        wake->notify_all();
    }
    return {std::move(woken), move};
}

bool ManualClock::advance(std::chrono::milliseconds step, std::chrono::milliseconds limit)
{
    const auto [woken, move] = this->move(step);
    std::unique_lock guard(shared_->lock);
    return shared_->changed.wait_for(guard, limit, [&] {
        return std::all_of(woken.begin(), woken.end(), [&](std::thread::id thread) {
            return shared_->ended.contains(thread)
                || std::any_of(waiters_.begin(), waiters_.end(), [&](const Waiter* waiter) {
                       return waiter->thread == thread && waiter->blocked && waiter->blockedAt >= move;
                   });
        });
    });
}

void ManualClock::moveOn(std::chrono::milliseconds step)
{
    move(step);
}

std::size_t ManualClock::blockedCount() const
{
    return static_cast<std::size_t>(std::count_if(waiters_.begin(), waiters_.end(), [](const Waiter* waiter) {
        return waiter->blocked;
    }));
}

bool ManualClock::awaitWaiters(std::size_t count, std::chrono::milliseconds limit) const
{
    std::unique_lock guard(shared_->lock);
    return shared_->changed.wait_for(guard, limit, [&] { return blockedCount() >= count; });
}

} // namespace tessaro::test
