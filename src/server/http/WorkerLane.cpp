/*
 * Runs jobs first in, first out on a fixed set of threads, each waiting on a Sleeper of its own so
 * that run() wakes one idle thread rather than all. One mutex guards the queue, the idle list and
 * the finishing flag; finish() refuses later jobs, lets the threads empty the queue and joins
 * them.
 */
#include "server/http/WorkerLane.h"

#include <algorithm>

namespace tessaro::server {

WorkerLane::WorkerLane(int threads)
{
    // At least one thread, even for 0 or a negative count.
    for (int i = 0; i < std::max(1, threads); ++i)
        sleepers_.push_back(std::make_unique<Sleeper>());
    for (const auto& sleeper : sleepers_)
        threads_.emplace_back([this, &self = *sleeper] { work(self); });
}

WorkerLane::~WorkerLane()
{
    finish();
}

void WorkerLane::run(std::function<void()> job)
{
    Sleeper* woken = nullptr;
    {
        std::lock_guard lock(mutex_);
        if (finishing_)
            return;
        jobs_.push_back(std::move(job));
        // The idle thread taken is the last one pushed, the most recent to go idle.
        if (!idle_.empty()) {
            woken = idle_.back();
            idle_.pop_back();
            woken->woken = true;
        }
    }
    if (woken)
        woken->wake.notify_one();
}

void WorkerLane::finish()
{
    {
        std::lock_guard lock(mutex_);
        finishing_ = true;
        idle_.clear();
    }
    for (const auto& sleeper : sleepers_)
        sleeper->wake.notify_one();
    for (std::thread& thread : threads_)
        if (thread.joinable())
            thread.join();
}

void WorkerLane::work(Sleeper& self)
{
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(mutex_);
            while (jobs_.empty()) {
                // Reached only with the queue empty, so jobs queued before finish() still run.
                if (finishing_)
                    return;
                self.woken = false;
                idle_.push_back(&self);
                self.wake.wait(lock, [&] { return self.woken || finishing_; });
                // Woken for a job another thread may have taken first.
                std::erase(idle_, &self);
            }
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        job();
    }
}

} // namespace tessaro::server
