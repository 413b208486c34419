#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tessaro::server {

/// A fixed set of threads that run jobs in the order they were given. The
/// service answers requests on two lanes, so that handlers that wait (a
/// feed waiting for a first scrape, a slow store) never hold the threads
/// the operators' health and metrics requests need.
class WorkerLane {
public:
    explicit WorkerLane(int threads);
    /// Runs the jobs still queued, then ends the threads.
    ~WorkerLane();
    WorkerLane(const WorkerLane&) = delete;
    WorkerLane& operator=(const WorkerLane&) = delete;

    void run(std::function<void()> job);
    /// Runs the jobs still queued and ends the threads; later jobs are dropped.
    void finish();

private:
    struct Sleeper {
        std::condition_variable wake;
        bool woken = false;
    };
    void work(Sleeper& self);

    std::mutex mutex_;
    std::deque<std::function<void()>> jobs_;
    // Idle threads, the one idle longest first: a job wakes the one that
    // went idle last, whose cache is warm, and a light load keeps to a few
    // threads.
    std::vector<Sleeper*> idle_;
    bool finishing_ = false;
    std::vector<std::unique_ptr<Sleeper>> sleepers_;
    std::vector<std::thread> threads_;
};

} // namespace tessaro::server
