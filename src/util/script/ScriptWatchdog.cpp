/*
 * Runs one background thread that waits for an armed deadline and calls onExpiry_ unless a disarm
 * or a new arm comes first. arm and disarm change the shared flags, generation and deadline under
 * mutex_ and wake the thread through wake_. Each change bumps the generation, which ends the wait
 * in progress so that it restarts on the new state.
 */
#include "util/script/ScriptWatchdog.h"

#include <utility>

namespace tessaro::util {

ScriptWatchdog::ScriptWatchdog(std::function<void()> onExpiry) : onExpiry_(std::move(onExpiry))
{
}

ScriptWatchdog::~ScriptWatchdog()
{
    if (thread_.joinable()) {
        thread_.request_stop();
        thread_.join();
    }
}

void ScriptWatchdog::arm(std::chrono::milliseconds limit)
{
    {
        std::lock_guard lock(mutex_);
        armed_ = true;
        fired_ = false;
        ++generation_;
        deadline_ = std::chrono::steady_clock::now() + limit;
    }
    if (!thread_.joinable()) {
        // The thread is created only on the first arm, after the lock is released. Later arms
        // reuse it, and it picks up the new deadline through the notify below.
        thread_ = std::jthread([this](std::stop_token stop) { run(stop); });
    }
    wake_.notify_all();
}

bool ScriptWatchdog::disarm()
{
    // Taking the lock waits for an onExpiry that is running right now.
    std::lock_guard lock(mutex_);
    const bool fired = fired_;
    armed_ = false;
    fired_ = false;
    ++generation_;
    wake_.notify_all();
    return fired;
}

void ScriptWatchdog::run(std::stop_token stop)
{
    std::unique_lock lock(mutex_);
    while (!stop.stop_requested()) {
        if (!armed_) {
            // The stop_token overload also wakes on request_stop, so the destructor's join cannot
            // hang here.
            wake_.wait(lock, stop, [this] { return armed_; });
            continue;
        }
        // Copies: the wait reads its deadline while the lock is released.
        const std::uint64_t generation = generation_;
        const auto deadline = deadline_;
        const bool ended =
            wake_.wait_until(lock, stop, deadline, [&] { return generation_ != generation || !armed_; });
        if (ended || stop.stop_requested()) {
            continue;
        }
        // Clearing armed_ sends the loop back to waiting for the next arm. onExpiry_ runs with the
        // mutex held, which is why disarm blocks until it returns.
        armed_ = false;
        fired_ = true;
        onExpiry_();
    }
}

} // namespace tessaro::util
