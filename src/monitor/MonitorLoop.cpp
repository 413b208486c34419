#include "monitor/MonitorLoop.h"

#include "controls/ControlState.h"
#include "controls/MainWindowControls.h"
#include "monitor/MonitorCycle.h"
#include "util/text/AsciiText.h"

#include <algorithm>
#include <utility>

namespace tessaro::monitor {

std::int64_t intervalWaitMs(std::string_view intervalText, std::int64_t passMs)
{
    const std::int64_t minutes = util::leadingInteger(util::trim(intervalText, util::SpaceAndIdeographic));
    // Minutes beyond any real interval would overflow the product.
    constexpr std::int64_t MaxMinutes = std::int64_t{1} << 40;
    const std::int64_t wait = std::min(minutes, MaxMinutes) * 60000 - passMs;
    // An interval of 0, blank or a fraction would otherwise fetch the feed
    // as fast as the service answers.
    return std::max(wait, MinimumPassWaitMs);
}

MonitorLoop::MonitorLoop(controls::ControlState& controls, MonitorCycle& cycle, MonitorClock clock)
    : controls_(controls), cycle_(cycle), clock_(std::move(clock))
{
    if (!clock_.now || !clock_.wait)
        clock_ = MonitorClock::system();
}

MonitorLoop::~MonitorLoop()
{
    stopAndJoin();
}

void MonitorLoop::start()
{
    std::lock_guard lock(mutex_);
    ++starts_;
    if (running_)
        return;
    running_ = true;
    // The previous worker has left its loop and only returns now; the
    // reaper joins it, so the caller (the UI thread) never waits for it.
    reaper_.reap(std::move(thread_));
    thread_ = std::jthread([this](std::stop_token stop) { run(std::move(stop)); });
}

void MonitorLoop::wake()
{
    std::lock_guard lock(mutex_);
    wakeSource_.request_stop();
}

bool MonitorLoop::isRunning() const
{
    std::lock_guard lock(mutex_);
    return running_;
}

void MonitorLoop::setPassObserver(std::function<void()> observer)
{
    std::lock_guard lock(mutex_);
    passObserver_ = std::move(observer);
}

void MonitorLoop::stopAndJoin()
{
    std::jthread thread;
    {
        std::lock_guard lock(mutex_);
        thread = std::move(thread_);
    }
    thread.request_stop();
    if (thread.joinable())
        thread.join();
    reaper_.joinAll();
    std::lock_guard lock(mutex_);
    running_ = false;
}

bool MonitorLoop::goesOn()
{
    for (;;) {
        std::uint64_t seen = 0;
        {
            std::lock_guard lock(mutex_);
            seen = starts_;
        }
        // Read outside the lock: on the desktop the read waits for the UI
        // thread, which may be calling start() right now.
        if (controls_.isChecked(controls::StartMonitoringBox))
            return true;
        std::lock_guard lock(mutex_);
        // Ticked again while the box was read: read it once more rather
        // than leave a ticked box without a loop.
        if (starts_ == seen) {
            running_ = false;
            return false;
        }
    }
}

void MonitorLoop::run(std::stop_token stop)
{
    while (!stop.stop_requested() && goesOn()) {
        std::stop_token woken;
        std::function<void()> observer;
        {
            std::lock_guard lock(mutex_);
            wakeSource_ = std::stop_source();
            woken = wakeSource_.get_token();
            observer = passObserver_;
        }
        const std::int64_t t0 = clock_.now();
        cycle_.runMonitorPass(stop, woken);
        if (observer)
            observer();
        const std::int64_t t1 = clock_.now();
        const std::int64_t wait = intervalWaitMs(controls_.text(controls::IntervalBox), t1 - t0);
        if (wait > 0 && !stop.stop_requested()) {
            std::stop_source either;
            std::stop_callback onStop(stop, [&either] { either.request_stop(); });
            std::stop_callback onWake(woken, [&either] { either.request_stop(); });
            clock_.wait(std::chrono::milliseconds(wait), either.get_token());
        }
    }
    // A stopped loop leaves running_ to stopAndJoin, which clears it once
    // this thread has been joined.
}

} // namespace tessaro::monitor
