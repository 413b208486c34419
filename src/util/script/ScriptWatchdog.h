#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

namespace tessaro::util {

/// Calls a function on a thread of its own when an armed time limit passes
/// before it is disarmed. The thread starts at the first arm and ends with the
/// watchdog.
class ScriptWatchdog {
public:
    /// `onExpiry` runs on the watchdog's thread, never after disarm returns.
    explicit ScriptWatchdog(std::function<void()> onExpiry);
    ~ScriptWatchdog();
    ScriptWatchdog(const ScriptWatchdog&) = delete;
    ScriptWatchdog& operator=(const ScriptWatchdog&) = delete;

    /// Starts a time limit of `limit` from now.
    void arm(std::chrono::milliseconds limit);

    /// Ends the time limit; true when it had passed and onExpiry ran.
    bool disarm();

private:
    void run(std::stop_token stop);

    std::function<void()> onExpiry_;
    std::mutex mutex_;
    std::condition_variable_any wake_;
    bool armed_ = false;
    bool fired_ = false;
    std::uint64_t generation_ = 0;
    std::chrono::steady_clock::time_point deadline_;
    std::jthread thread_; // last, so it stops before the members it uses go
};

} // namespace tessaro::util
