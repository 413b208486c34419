#pragma once

// A point where one thread (a server's request handler, a fake worker) waits
// until the test lets it through, so a test can stop or inspect the program
// while a request is in flight.
//
//     server.route("/pic/2.jpg", [&](auto&, auto& response) { gate.hold(); ... });
//     ASSERT_TRUE(gate.waitUntilHeld());
//     stop.request_stop();   // the client must give up on the held request
//     worker.join();
//     gate.open();
//     EXPECT_FALSE(gate.timedOut());

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stop_token>

namespace tessaro::test {

class Gate {
public:
    static constexpr std::chrono::seconds DefaultLimit{20};

    // Waits at the gate until it opens, `limit` passes or `stop` is requested;
    // true when it opened. A wait that runs out its limit is remembered.
    bool hold(std::chrono::milliseconds limit = DefaultLimit, std::stop_token stop = {})
    {
        std::unique_lock lock(mutex_);
        held_ = true;
        changed_.notify_all();
        if (changed_.wait_for(lock, stop, limit, [this] { return open_; }))
            return true;
        if (!stop.stop_requested())
            timedOut_ = true;
        return false;
    }

    // Whether a thread came to the gate within `limit`.
    bool waitUntilHeld(std::chrono::milliseconds limit = DefaultLimit)
    {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, limit, [this] { return held_; });
    }

    void open()
    {
        {
            std::lock_guard lock(mutex_);
            open_ = true;
        }
        changed_.notify_all();
    }

    // Whether a wait at the gate ran out its limit: whoever was held there
    // was never let go and the client never gave up on it.
    bool timedOut() const
    {
        std::lock_guard lock(mutex_);
        return timedOut_;
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable_any changed_;
    bool held_ = false;
    bool open_ = false;
    bool timedOut_ = false;
};

} // namespace tessaro::test
