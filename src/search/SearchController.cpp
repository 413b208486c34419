#include "search/SearchController.h"

#include "controls/ControlState.h"
#include "controls/MainWindowControls.h"
#include "controls/UiDispatcher.h"
#include "search/DealRow.h"
#include "search/SearchCriteria.h"
#include "search/SearchInputCheck.h"
#include "util/http/HttpClient.h"

#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace tessaro::search {

namespace {

constexpr std::string_view StartCaption = "搜索";
constexpr std::string_view StopCaption = "停止";

std::size_t slotOf(SiteId site)
{
    return static_cast<std::size_t>(site);
}

std::string searchingText(SiteId site)
{
    return std::string(siteInfo(site).name) + "搜索中...";
}

// Both end in two blanks, so the joined texts stay apart in the status bar.
std::string finishedText(SiteId site)
{
    return std::string(siteInfo(site).name) + "搜索完毕  ";
}

std::string failedText(SiteId site, std::string_view failure)
{
    return std::string(siteInfo(site).name) + "搜索失败：" + std::string(failure) + "  ";
}

} // namespace

// The sink one worker hands its deals to; it carries the search the worker
// belongs to.
class SearchController::WorkerSink final : public DealSink {
public:
    WorkerSink(SearchController& controller, SiteId site, ResultTable::Generation generation, Run run,
               std::stop_token stop)
        : controller_(controller), site_(site), generation_(generation), run_(run), stop_(std::move(stop))
    {
    }

    bool handOver(DealHandOver&& handOver) override
    {
        return controller_.acceptDeal(site_, std::move(handOver), generation_, run_, stop_);
    }

private:
    SearchController& controller_;
    SiteId site_;
    ResultTable::Generation generation_;
    Run run_;
    std::stop_token stop_;
};

SearchController::SearchController(controls::ControlState& controls, const settings::Settings& settings,
                                   controls::UiDispatcher& ui, ResultTable& table, HandoverSlot& handover,
                                   ScraperFactory scraperFactory)
    : controls_(controls)
    , settings_(settings)
    , ui_(ui)
    , table_(table)
    , handover_(handover)
    , scraperFactory_(std::move(scraperFactory))
{
}

SearchController::~SearchController()
{
    stopWorkers();
    reaper_.joinAll();
}

void SearchController::pressSearchButton()
{
    if (controls_.text(controls::SearchButton) == StartCaption)
        startSearch();
    else
        stopSearch();
}

void SearchController::startSearch()
{
    controls_.setVisible(controls::SuggestionListBox, false);
    // Criteria that cannot give a result are refused before anything changes:
    // a search without a site would wait for a stop, a bound that is not a
    // number would silently drop every deal.
    if (const std::string problem = searchInputProblem(controls_); !problem.empty()) {
        ui_.messageBox(problem, "注意", controls::MessageBoxButtons::Ok);
        return;
    }
    const std::string keyword = controls_.text(controls::KeywordBox);
    controls_.setEnabled(controls::SearchButton, false);
    {
        std::lock_guard lock(mutex_);
        siteStatus_.fill({});
        ticked_.fill(false);
        // A worker of the previous search that ends from here on no longer
        // writes its finished text into this search's status.
        ++run_;
    }
    controls_.setText(controls::MainStatusBar, "搜索中，请稍后");
    const ResultTable::Generation generation = table_.clear();
    ui_.clearCards();
    controls_.setVisible(controls::LoadingPicture, true);
    stopWorkers();
    controls_.setText(controls::MonitorWordsBox, keyword);

    std::vector<SiteId> ticked;
    for (const SiteInfo& info : siteTable)
        if (controls_.isChecked(info.checkBoxName))
            ticked.push_back(info.id);

    // Every ticked site reads as searching, and the button as 停止, before
    // the first worker starts: a worker that ends at once must find the
    // texts of all the others, and its completion check must leave the
    // caption at 搜索.
    Run run = 0;
    {
        std::lock_guard lock(mutex_);
        for (SiteId site : ticked) {
            siteStatus_[slotOf(site)] = searchingText(site);
            ticked_[slotOf(site)] = true;
            outcome_[slotOf(site)] = SiteOutcome{site};
        }
        searching_ = true;
        run = run_;
    }
    controls_.setEnabled(controls::SearchButton, true);
    controls_.setText(controls::SearchButton, StopCaption);

    std::lock_guard lock(mutex_);
    // A worker that ends at once waits for mutex_ in finishWorker until its
    // handle is recorded here.
    for (SiteId site : ticked)
        workerHandle_[slotOf(site)] = std::jthread([this, site, generation, run](std::stop_token stop) {
            runWorker(site, generation, run, std::move(stop));
        });
}

void SearchController::stopSearch()
{
    stopWorkers();
    controls_.setEnabled(controls::SearchButton, true);
    controls_.setText(controls::SearchButton, StartCaption);
    if (abandonLinkResolution_)
        abandonLinkResolution_();
    // A stopped search holds nothing open: its calls in flight end with
    // their connections, and the kept ones close now.
    util::closeIdleConnections();
    controls_.setVisible(controls::LoadingPicture, false);
    controls_.setText(controls::MainStatusBar, "已停止搜索");
    {
        std::lock_guard lock(mutex_);
        searching_ = false;
    }
    idle_.notify_all();
}

void SearchController::setAbandonLinkResolution(std::function<void()> abandon)
{
    abandonLinkResolution_ = std::move(abandon);
}

std::string SearchController::siteStatus(SiteId site) const
{
    std::lock_guard lock(mutex_);
    return siteStatus_[slotOf(site)];
}

std::vector<SiteOutcome> SearchController::siteOutcomes() const
{
    std::lock_guard lock(mutex_);
    std::vector<SiteOutcome> outcomes;
    for (const SiteInfo& info : siteTable)
        if (ticked_[slotOf(info.id)])
            outcomes.push_back(outcome_[slotOf(info.id)]);
    return outcomes;
}

bool SearchController::isSearching() const
{
    std::lock_guard lock(mutex_);
    return searching_;
}

bool SearchController::waitUntilIdle(std::stop_token stop)
{
    std::unique_lock lock(mutex_);
    return idle_.wait(lock, stop, [this] { return !searching_; });
}

void SearchController::stopWorkers()
{
    std::lock_guard lock(mutex_);
    ++run_;
    for (std::jthread& worker : workerHandle_) {
        worker.request_stop();
        // Joined off this thread: the worker may be waiting for the UI thread.
        reaper_.reap(std::move(worker));
    }
}

void SearchController::runWorker(SiteId site, ResultTable::Generation generation, Run run, std::stop_token stop)
{
    // Made on the worker's thread: a scraper keeps per-thread state (its
    // pattern matcher).
    std::string failure;
    if (std::unique_ptr<SiteScraper> scraper = scraperFactory_ ? scraperFactory_(site) : nullptr) {
        WorkerSink sink(*this, site, generation, run, stop);
        ScrapeContext context{site, stop, controls_, controls_, settings_, sink};
        scraper->run(context);
        failure = std::move(context.failure);
    }
    finishWorker(site, run, std::move(failure));
}

bool SearchController::acceptDeal(SiteId site, DealHandOver&& handOver, ResultTable::Generation generation, Run run,
                                  std::stop_token stop)
{
    if (stop.stop_requested())
        return false;
    const HandoverSlot::Lock held = handover_.lockResults(stop);
    if (!held.owns_lock())
        return false;

    DealItem& deal = handOver.deal;
    if (handOver.completeUnderLock)
        handOver.completeUnderLock(deal);
    std::string cardDescription;
    if (handOver.descriptionOnCardOnly)
        cardDescription = std::exchange(deal.description, {});

    std::optional<int> row;
    {
        std::lock_guard lock(mutex_);
        // Under the mutex the stop command holds, so no row of a stopped
        // worker is inserted once that command has run. A cleared table
        // refuses the row by its generation as well.
        if (run != run_)
            return false;
        row = insertDealRow(table_, deal, generation);
        if (row)
            ++outcome_[slotOf(site)].rows;
    }
    if (!row)
        return false;

    controls::DealCard card = dealCard(*row, std::move(deal));
    if (handOver.descriptionOnCardOnly)
        card.description = std::move(cardDescription);
    // resultLock stays held across the wait on purpose: the next row is
    // inserted only after this row's card exists.
    return handover_.handOverDeal(held, std::move(card), generation, stop);
}

void SearchController::finishWorker(SiteId site, Run run, std::string failure)
{
    {
        std::lock_guard lock(mutex_);
        // A stopped worker ends without its finished text.
        if (run != run_)
            return;
        // The thread cannot join itself; the reaper joins it once it returns.
        reaper_.reap(std::move(workerHandle_[slotOf(site)]));
        siteStatus_[slotOf(site)] = failure.empty() ? finishedText(site) : failedText(site, failure);
        SiteOutcome& outcome = outcome_[slotOf(site)];
        outcome.finished = true;
        outcome.failure = std::move(failure);
    }
    checkSearchDone(run);
}

void SearchController::checkSearchDone(Run run)
{
    // Held from reading the status texts to writing the status bar, so the
    // texts of a worker that read earlier never land over those of one that
    // read later. The UI thread never takes it.
    std::lock_guard reporting(reportMutex_);
    std::string joined;
    bool stillSearching = false;
    std::string failedSites;
    {
        std::lock_guard lock(mutex_);
        // Over when stopped, restarted, or already reported by a worker that
        // ended at the same moment (it showed the same text).
        if (run != run_ || !searching_)
            return;
        for (const SiteInfo& info : siteTable) {
            const std::string& status = siteStatus_[slotOf(info.id)];
            joined += status;
            stillSearching = stillSearching || status == searchingText(info.id);
            const SiteOutcome& outcome = outcome_[slotOf(info.id)];
            if (ticked_[slotOf(info.id)] && !outcome.failure.empty())
                failedSites += (failedSites.empty() ? "" : "、") + std::string(info.name);
        }
    }
    controls_.setText(controls::MainStatusBar, joined);
    if (stillSearching)
        return;

    controls_.setText(controls::SearchButton, StartCaption);
    controls_.setVisible(controls::LoadingPicture, false);
    // Sites that failed are named, so "0条信息" is not taken for "nothing on offer".
    std::string done = "搜索完毕，共找到" + std::to_string(table_.rowCount()) + "条信息";
    if (!failedSites.empty())
        done += "（" + failedSites + "搜索失败）";
    controls_.setText(controls::MainStatusBar, done);
    {
        std::lock_guard lock(mutex_);
        if (run != run_)
            return;
        searching_ = false;
    }
    idle_.notify_all();
}

} // namespace tessaro::search
