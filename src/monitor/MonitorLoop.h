#pragma once

#include "monitor/MonitorClock.h"
#include "search/ThreadReaper.h"

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <stop_token>
#include <thread>

namespace tessaro::controls {
class ControlState;
} // namespace tessaro::controls

namespace tessaro::monitor {

class MonitorCycle;

/// The shortest wait between two passes, whatever the interval box says.
inline constexpr std::int64_t MinimumPassWaitMs = 3000;

/// The wait after a pass: the interval's minutes (the box's text read as an
/// integer, 0 when it is none) times 60000 less the pass's own time, and
/// never less than MinimumPassWaitMs.
std::int64_t intervalWaitMs(std::string_view intervalText, std::int64_t passMs);

/// Runs monitoring passes one after another on a worker thread of its own
/// while 选择框开始监控 is ticked, each followed by the wait of the interval
/// box. One loop at a time: starting while one runs lets that one go on.
///
/// start() and wake() may be called from any thread, the UI thread included;
/// neither waits for the worker.
class MonitorLoop {
public:
    /// `controls` and `cycle` must outlive the loop.
    MonitorLoop(controls::ControlState& controls, MonitorCycle& cycle, MonitorClock clock = MonitorClock::system());
    /// Stops the loop (a pass under way is abandoned) and joins it. Call it
    /// where the worker cannot be waiting for the calling thread.
    ~MonitorLoop();
    MonitorLoop(const MonitorLoop&) = delete;
    MonitorLoop& operator=(const MonitorLoop&) = delete;

    /// The box was ticked (or came back ticked at start-up): starts the loop
    /// unless one is running, which then sees the tick at its next turn.
    void start();

    /// The box changed: ends a wait under way at once (or the start-up grace
    /// of a pass), so an unticked loop ends without waiting out its interval.
    /// A pass that is running finishes: abandoning it would alert its deals
    /// again.
    void wake();

    /// Whether a loop is running.
    bool isRunning() const;

    /// Runs after every pass, on the worker (tests and the command line
    /// count passes with it).
    void setPassObserver(std::function<void()> observer);

    /// Stops the loop as the destructor does and waits for it; a later
    /// start() begins a new one.
    void stopAndJoin();

private:
    void run(std::stop_token stop);
    // Whether the loop goes on: the box is ticked, or it was ticked again
    // while it was being read. Clears running_ when it ends.
    bool goesOn();

    controls::ControlState& controls_;
    MonitorCycle& cycle_;
    MonitorClock clock_;
    std::function<void()> passObserver_;

    // Guards the members below; never held across a control access or a
    // wait for another thread.
    mutable std::mutex mutex_;
    bool running_ = false;
    std::uint64_t starts_ = 0;
    // Ends the current wait; replaced for each wait.
    std::stop_source wakeSource_;
    std::jthread thread_;
    search::ThreadReaper reaper_;
};

} // namespace tessaro::monitor
