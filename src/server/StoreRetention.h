#pragma once

#include "server/ServiceClock.h"
#include "server/ServiceConfig.h"
#include "server/ServiceLog.h"
#include "server/store/ServiceStore.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <stop_token>
#include <thread>

namespace tessaro::server {

/// Keeps the store from growing without end: on a thread of its own it
/// deletes the deals, pushes, prices and feedback older than their
/// retention, now and then every interval, in small batches with a pause
/// between them, so that no delete holds the store for long and the
/// requests' writes go between the batches. A deal that a kept push names
/// stays until that push goes (pushes are swept first).
class StoreRetention {
public:
    struct Options {
        /// Days each kind is kept; 0 keeps it for ever.
        int dealsDays = 90;
        int pushesDays = 90;
        int pricesDays = 400;
        int feedbackDays = 365;
        /// Records deleted in one transaction.
        int batch = 500;
        /// The real time between two batches, in which the store is free
        /// for others.
        std::chrono::milliseconds pause{20};
        /// Time between two sweeps, by the service's clock.
        std::chrono::milliseconds interval = std::chrono::hours(1);

        /// The retention settings of `config`.
        static Options from(const ServiceConfig& config);
    };

    /// What one sweep deleted.
    struct Swept {
        std::int64_t deals = 0;
        std::int64_t pushes = 0;
        std::int64_t prices = 0;
        std::int64_t feedback = 0;
        bool storeFailed = false;
    };

    /// `store`, `log` and `clock` must outlive this.
    StoreRetention(ServiceStore& store, ServiceLog& log, ServiceClock& clock, Options options);
    /// Stops the thread.
    ~StoreRetention();
    StoreRetention(const StoreRetention&) = delete;
    StoreRetention& operator=(const StoreRetention&) = delete;

    /// Sweeps at once, then every interval, on a thread of its own; does
    /// nothing when started already.
    void start();
    /// Ends the thread after the batch in hand; any thread.
    void stop();

    /// One sweep on the caller's thread: every kind, batch after batch,
    /// until none older than its retention is left (or `stop`).
    Swept sweepOnce(std::stop_token stop = {});

private:
    void run(std::stop_token stop);
    // Deletes every record of `kind` older than `days`; false when the
    // store failed.
    bool sweep(Retained kind, int days, std::int64_t& deleted, std::stop_token stop);

    ServiceStore& store_;
    ServiceLog& log_;
    ServiceClock& clock_;
    Options options_;
    std::mutex mutex_; // for the clock's wait between sweeps
    std::condition_variable_any wake_;
    std::jthread thread_;
};

} // namespace tessaro::server
