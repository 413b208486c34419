#pragma once

// A service clock that stands still until the test moves it. The parts of
// the service wait on it as on the system clock; advance() moves it on,
// wakes every wait whose deadline has passed and returns once each thread it
// woke is blocked in a wait on the clock again (or has ended), so that the
// test then reads the state those threads left. That lets a test prove that
// something did not happen (no second scrape, no push, no lost lease) by
// moving past the interval and looking, instead of sleeping through it.
//
//     ManualClock clock;
//     ScrapeScheduler scheduler(store, log, clock, options);
//     ...
//     ASSERT_TRUE(clock.advance(1s)); // the idle scheduler looked again
//     EXPECT_EQ(requests(), 3u);      // and found nothing due

#include "server/ServiceClock.h"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

namespace tessaro::test {

class ManualClock final : public server::ServiceClock {
public:
    // 2025-06-15 23:06:40 in the tests' time zone (UTC+8).
    static constexpr server::StoreTime DefaultStart = 1'750'000'000'000;
    // How long advance() and awaitWaiters() wait in real time for threads.
    static constexpr std::chrono::seconds DefaultLimit{20};

    explicit ManualClock(server::StoreTime wallStart = DefaultStart);

    server::StoreTime now() const override;
    Instant monotonic() const override;
    bool waitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable_any& wake, Instant deadline,
                   std::stop_token stop, const std::function<bool()>& ready) override;

    // Moves wall time and the monotonic reading on by `step` and wakes every
    // wait whose deadline has now passed. Returns once each thread it woke is
    // blocked in a wait on this clock again or has ended; false when one is
    // neither within `limit` of real time.
    bool advance(std::chrono::milliseconds step, std::chrono::milliseconds limit = DefaultLimit);
    // The same without waiting for the threads it woke: for a wait that ends
    // a thread's work with the clock (a request it then answers).
    void moveOn(std::chrono::milliseconds step);
    // Waits in real time, at most `limit`, until at least `count` threads are
    // blocked in a wait on this clock.
    bool awaitWaiters(std::size_t count, std::chrono::milliseconds limit = DefaultLimit) const;

private:
    struct Waiter {
        std::thread::id thread;
        Instant deadline;
        std::mutex* mutex;
        std::condition_variable_any* wake;
        bool blocked = false;
        std::uint64_t blockedAt = 0; // the number of moves when it last blocked
    };
    // What a thread that waited on the clock tells it when it ends, which
    // may be after the clock itself has gone.
    struct Shared {
        std::mutex lock;                 // guards the clock's state below and in ManualClock
        std::condition_variable changed; // a waiter blocked, left or ended
        std::set<std::thread::id> ended; // threads that ended since the last move
    };
    struct ThreadEnd;

    // Moves the clock and wakes the blocked waits that are due; the threads
    // woken and the number of this move.
    std::pair<std::set<std::thread::id>, std::uint64_t> move(std::chrono::milliseconds step);
    std::size_t blockedCount() const;

    std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
    // A waiter leaves only outside it, so that a move may notify the waits
    // it found without their mutex or condition going away meanwhile.
    std::mutex notifying_;
    server::StoreTime wall_;
    Instant monotonic_;
    std::uint64_t moves_ = 0;
    std::list<Waiter*> waiters_;
};

} // namespace tessaro::test
