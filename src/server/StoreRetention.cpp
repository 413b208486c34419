/*
 * Runs the store's retention: start launches a thread that sweeps at once and then waits the
 * interval on the service clock, and stop wakes that wait and joins the thread. Each kind's sweep
 * takes its cut-off from the clock and asks the store to delete older records batch by batch,
 * until a batch comes back short or the store fails.
 */
#include "server/StoreRetention.h"

#include <algorithm>

namespace tessaro::server {

namespace {

// A day in milliseconds; 90 days is 7'776'000'000, beyond 32 bits, hence the 64-bit literal.
constexpr StoreTime DayMs = 24LL * 60 * 60 * 1000;

std::string_view kindName(Retained kind)
{
    switch (kind) {
    case Retained::Deals:
        return "deals";
    case Retained::Pushes:
        return "pushes";
    case Retained::Prices:
        return "prices";
    case Retained::Feedback:
        return "feedback messages";
    case Retained::ItemAlerts:
        return "alerted items";
    }
    return "records";
}

} // namespace

// Only the day counts come from the config; batch, pause and interval keep their defaults.
StoreRetention::Options StoreRetention::Options::from(const ServiceConfig& config)
{
    Options options;
    options.dealsDays = config.retainDealsDays;
    options.pushesDays = config.retainPushesDays;
    options.pricesDays = config.retainPricesDays;
    options.feedbackDays = config.retainFeedbackDays;
    return options;
}

StoreRetention::StoreRetention(ServiceStore& store, ServiceLog& log, ServiceClock& clock, Options options)
    : store_(store), log_(log), clock_(clock), options_(options)
{
}

StoreRetention::~StoreRetention()
{
    stop();
}

void StoreRetention::start()
{
    if (thread_.joinable())
        return;
    thread_ = std::jthread([this](std::stop_token stop) { run(std::move(stop)); });
}

void StoreRetention::stop()
{
    if (!thread_.joinable())
        return;
    thread_.request_stop();
    // Notifies the wait between sweeps in case the thread is blocked on it.
    wake_.notify_all();
    thread_.join();
}

void StoreRetention::run(std::stop_token stop)
{
    while (!stop.stop_requested()) {
        sweepOnce(stop);
        std::unique_lock lock(mutex_);
        clock_.waitFor(lock, wake_, options_.interval, stop, {});
    }
}

StoreRetention::Swept StoreRetention::sweepOnce(std::stop_token stop)
{
    // The || chain stops at the first kind whose store call failed, so the kinds after it are left
    // for the next sweep and their counts stay 0. Deleted item alerts are added to the pushes
    // count.
    Swept swept;
    // Pushes first: a deal stays while a push names it.
    swept.storeFailed =
        !sweep(Retained::Pushes, options_.pushesDays, swept.pushes, stop)
        || !sweep(Retained::Deals, options_.dealsDays, swept.deals, stop)
        || !sweep(Retained::Prices, options_.pricesDays, swept.prices, stop)
        || !sweep(Retained::Feedback, options_.feedbackDays, swept.feedback, stop)
        // An item's last alert is kept as long as the pushes.
        || !sweep(Retained::ItemAlerts, options_.pushesDays, swept.pushes, stop);
    return swept;
}

bool StoreRetention::sweep(Retained kind, int days, std::int64_t& deleted, std::stop_token stop)
{
    // Zero or fewer days keeps the kind for ever and counts as success.
    if (days <= 0)
        return true;
    // Records older than now minus `days` days go: 90 days cuts at now − 7'776'000'000 ms.
    const StoreTime before = clock_.now() - static_cast<StoreTime>(days) * DayMs;
    // A batch of 0 or less becomes 1, so every call can delete something and the short-batch test
    // can end the loop.
    const int batch = std::max(1, options_.batch);
    while (!stop.stop_requested()) {
        const StoreResult<std::int64_t> gone = store_.pruneOlderThan(kind, before, batch);
        if (!gone) {
            log_.error("retention: cannot delete old " + std::string(kindName(kind)) + ": " + gone.error());
            return false;
        }
        deleted += *gone;
        // A batch smaller than asked means nothing older is left: with batch 500, 1'200 old
        // records give 500, 500 and 200, and the loop ends after the third.
        if (*gone < batch)
            break;
        if (options_.pause.count() > 0)
            std::this_thread::sleep_for(options_.pause);
    }
    if (deleted > 0)
        log_.info("retention: " + std::to_string(deleted) + " " + std::string(kindName(kind)) + " older than "
                  + std::to_string(days) + " days deleted");
    return true;
}

} // namespace tessaro::server
