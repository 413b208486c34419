#pragma once

#include "search/HandoverSlot.h"
#include "search/ResultTable.h"
#include "search/SiteId.h"
#include "search/SiteScraper.h"
#include "search/ThreadReaper.h"

#include <array>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

namespace tessaro::controls {
class ControlState;
class UiDispatcher;
} // namespace tessaro::controls

namespace tessaro::settings {
class Settings;
} // namespace tessaro::settings

namespace tessaro::search {

/// How one ticked site's part of the latest search went.
struct SiteOutcome {
    SiteId site;
    /// Rows this site put into the result table.
    int rows = 0;
    /// Why its result page could not be read; empty when it could (or the
    /// site has not finished).
    std::string failure;
    bool finished = false;

    friend bool operator==(const SiteOutcome&, const SiteOutcome&) = default;
};

/// The search button 按钮搜索 as a start-and-stop switch for up to six site
/// workers, one per ticked site, each running its site's scraper on a thread
/// of its own. Owns the workers and the per-site status texts; the workers
/// insert their rows and hand them to the window through the HandoverSlot.
///
/// The commands run on the UI thread; workers reach the controls through
/// ControlState and the cards through the UiDispatcher. The UI thread never
/// waits for a worker: stopped workers are joined by a reaper thread.
class SearchController {
public:
    using ScraperFactory = std::function<std::unique_ptr<SiteScraper>(SiteId)>;

    /// Every reference must outlive the controller. `scraperFactory` is
    /// called on the worker's thread; a null scraper finishes at once.
    SearchController(controls::ControlState& controls, const settings::Settings& settings, controls::UiDispatcher& ui,
                     ResultTable& table, HandoverSlot& handover, ScraperFactory scraperFactory = &makeScraper);
    /// Stops the workers and joins them. Call it where no worker can be
    /// waiting for the calling thread (the desktop program ends without it).
    ~SearchController();
    SearchController(const SearchController&) = delete;
    SearchController& operator=(const SearchController&) = delete;

    /// A click on 按钮搜索 (or Enter in 编辑框搜索词): the start command while
    /// the caption is "搜索", the stop command otherwise.
    void pressSearchButton();

    /// The start command: checks the keyword, clears the results, stops any
    /// running worker and starts one worker per ticked site.
    void startSearch();

    /// The stop command: stops every worker (a request in flight is
    /// abandoned, a worker waiting for its card lets go of the result lock),
    /// abandons any link resolution and shows "已停止搜索". Rows and cards
    /// already made stay.
    void stopSearch();

    /// Runs when the stop command abandons link resolution (the probe
    /// browser goes to the empty address). Set before the first search.
    void setAbandonLinkResolution(std::function<void()> abandon);

    /// The site's status text: empty, its searching text, its finished text
    /// or its failed text with the reason.
    std::string siteStatus(SiteId site) const;

    /// The ticked sites of the latest search, in the order of the status bar.
    std::vector<SiteOutcome> siteOutcomes() const;

    /// True from the start command until the last worker has finished or the
    /// search is stopped.
    bool isSearching() const;

    /// Waits until the search is no longer running (every worker finished
    /// and the completion text shown, or stopped). Returns false when `stop`
    /// is set first. A search with no site ticked runs until it is stopped.
    bool waitUntilIdle(std::stop_token stop);

private:
    class WorkerSink;
    using Run = std::uint64_t;

    void runWorker(SiteId site, ResultTable::Generation generation, Run run, std::stop_token stop);
    bool acceptDeal(SiteId site, DealHandOver&& handOver, ResultTable::Generation generation, Run run,
                    std::stop_token stop);
    void finishWorker(SiteId site, Run run, std::string failure);
    void checkSearchDone(Run run);
    // Requests stop on every worker and hands them to the reaper; callers do
    // not hold mutex_.
    void stopWorkers();

    controls::ControlState& controls_;
    const settings::Settings& settings_;
    controls::UiDispatcher& ui_;
    ResultTable& table_;
    HandoverSlot& handover_;
    ScraperFactory scraperFactory_;
    std::function<void()> abandonLinkResolution_;

    // Guards the members below. Never held across a control access or a
    // wait for another thread, so the UI thread takes it without waiting on
    // a worker.
    mutable std::mutex mutex_;
    std::condition_variable_any idle_;
    std::array<std::jthread, SiteCount> workerHandle_;
    std::array<std::string, SiteCount> siteStatus_;
    // The latest search's outcome per site; `ticked_` says which sites it had.
    std::array<SiteOutcome, SiteCount> outcome_{};
    std::array<bool, SiteCount> ticked_{};
    // Counts the starts and stops. A worker acts (inserts a row, finishes)
    // only while the run it was started in is current, checked under mutex_,
    // so nothing of an ended search touches the current one.
    Run run_ = 0;
    bool searching_ = false;

    // Orders the completion checks of workers that end together.
    std::mutex reportMutex_;

    ThreadReaper reaper_;
};

} // namespace tessaro::search
