/*
 * Tests SearchController against fake scrapers whose run bodies each test supplies. A worker can
 * hand over a set number of deals, hand over until refused, wait at a gate, or report a failure.
 * Each test builds the controller with a HandoverSlot over the shared ResultTable and one of two
 * dispatchers: the headless one, which records message boxes and keeps a card list in cards_ under
 * mutex_, or QueuedUiDispatcher, whose card jobs run only when the test calls runOne. Assertions
 * check the caption, status bar, site statuses, outcomes, rows and cards. Every wait is bounded by
 * HangLimit, so a deadlock fails the test instead of hanging it.
 */
#include "search/SearchController.h"

#include "controls/HeadlessControlState.h"
#include "controls/HeadlessUiDispatcher.h"
#include "controls/MainWindowControls.h"
#include "settings/Settings.h"
#include "search/DealRow.h"
#include "search/HandoverSlot.h"
#include "search/ResultColumn.h"
#include "search/ResultTable.h"

#include "support/Gate.h"
#include "support/QuietUiDispatcher.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace tessaro::search::search_controller_test {
namespace {

using namespace std::chrono_literals;

// Guards against a hang, not a speed target: every wait below ends long
// before this unless the code under test deadlocks.
constexpr auto HangLimit = 20s;

// Polls every millisecond and returns false once the deadline passes with the condition still
// false; callers wrap it in ASSERT_TRUE.
bool eventually(const std::function<bool()>& condition)
{
    const auto deadline = std::chrono::steady_clock::now() + HangLimit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

bool waitIdle(SearchController& controller)
{
    // giveUp is declared before guard because guard's destructor requests its stop and joins, and
    // its lambda may touch giveUp until then.
    std::stop_source giveUp;
    std::jthread guard([&giveUp](std::stop_token stop) {
        std::mutex mutex;
        std::condition_variable_any never;
        std::unique_lock lock(mutex);
        // The predicate is always false, so the wait ends only when guard is stopped on
        // destruction or HangLimit passes; only the timeout cancels the controller's wait.
        never.wait_for(lock, stop, HangLimit, [] { return false; });
        if (!stop.stop_requested())
            giveUp.request_stop();
    });
    // If the controller goes idle first, returning destroys guard, which its stop token wakes at
    // once.
    return controller.waitUntilIdle(giveUp.get_token());
}

// Every deal has the same price, platform and 32-byte picture; only the title and update time
// vary, and one test checks those 32 bytes on the card.
DealItem deal(std::string title, std::int64_t updateTime)
{
    DealItem item;
    item.title = std::move(title);
    item.updateTime = updateTime;
    item.priceText = "¥9.9";
    item.platformText = "京东 什么值得买 ";
    item.pictureBytes = std::string(32, 'p');
    return item;
}

// A site scraper whose run is given by the test.
using ScrapeBody = std::function<void(ScrapeContext&)>;

class FakeScraper final : public SiteScraper {
public:
    FakeScraper(SiteId site, ScrapeBody body) : site_(site), body_(std::move(body)) {}
    SiteId site() const override { return site_; }
    void run(ScrapeContext& context) override { body_(context); }

private:
    SiteId site_;
    ScrapeBody body_;
};

// Hands over `count` deals titled "<site>#<search>#<i>", or endlessly when
// count is negative, and ends at the first refused hand-over.
ScrapeBody handsOver(int count, int search, std::atomic<int>* ended = nullptr,
                     std::function<std::int64_t(int)> timeOf = {})
{
    // Captures count and search by value when the body is built, so a test that changes search
    // between runs wraps this call in a lambda that reads the atomic at run time.
    return [=](ScrapeContext& context) {
        for (int i = 0; count < 0 || i < count; ++i) {
            const std::string title =
                std::string(siteInfo(context.site).enumName) + "#" + std::to_string(search) + "#" + std::to_string(i);
            // The default times fall with i (1000, 999, ...), so each site's deals arrive newest
            // first.
            if (!context.sink.handOver({deal(title, timeOf ? timeOf(i) : 1000 - i)}))
                break;
        }
        // Incremented after the loop, whether it ended by reaching count or by a refused
        // hand-over.
        if (ended)
            ++*ended;
    };
}

// Stands in for the desktop dispatcher: addDealCard only queues the job, and
// the test's UI thread runs queued jobs when it chooses, as the presenter
// would. Each job also checks that every card shows the row at its index.
class QueuedUiDispatcher final : public test::QuietUiDispatcher {
public:
    // table_ is only read here, to compare card titles with the rows.
    explicit QueuedUiDispatcher(const ResultTable& table) : table_(table) {}

    // Only queues the job; the slot is acknowledged later, by runOne.
    void addDealCard(controls::DealCardSlot& slot, std::uint64_t generation) override
    {
        {
            std::lock_guard lock(mutex_);
            jobs_.push_back({&slot, generation});
            ++requests_;
        }
        queued_.notify_all();
    }
    void clearCards() override
    {
        std::lock_guard lock(mutex_);
        cards_.clear();
    }

    // Counts every addDealCard call, whether or not its job has run.
    int requests() const
    {
        std::lock_guard lock(mutex_);
        return requests_;
    }

    // Runs the oldest queued job; false when none is queued within `wait`.
    bool runOne(std::stop_token stop = {}, std::chrono::milliseconds wait = HangLimit)
    {
        Job job;
        {
            std::unique_lock lock(mutex_);
            // Waits up to `wait` or until stop. The lock is released before the slot is asked for
            // its card.
            if (!queued_.wait_for(lock, stop, wait, [this] { return !jobs_.empty(); }))
                return false;
            job = jobs_.front();
            jobs_.pop_front();
        }
        // cardFor gives no card for a job of an ended search; such a job inserts nothing but is
        // still acknowledged below.
        if (const controls::DealCard* card = job.slot->cardFor(job.generation)) {
            std::lock_guard lock(mutex_);
            const auto at = static_cast<std::size_t>(std::max(card->rowIndex, 0));
            // rowIndex is clamped to the list: a negative index goes to the front, and index 5
            // with two cards goes to the end.
            cards_.insert(cards_.begin() + static_cast<std::ptrdiff_t>(std::min(at, cards_.size())), *card);
            // After each insertion, every card is compared with the table row at its index, and
            // each mismatch adds one to outOfStep_.
            for (std::size_t k = 0; k < cards_.size(); ++k)
                if (cards_[k].title != table_.cell(static_cast<int>(k), ResultColumn::Title))
                    ++outOfStep_;
        }
        // Acknowledged even when no card was shown, because the slot takes the next search's deal
        // only after this.
        job.slot->acknowledge();
        return true;
    }

    std::vector<std::string> cardTitles() const
    {
        std::lock_guard lock(mutex_);
        std::vector<std::string> titles;
        for (const controls::DealCard& card : cards_)
            titles.push_back(card.title);
        return titles;
    }
    int outOfStep() const
    {
        std::lock_guard lock(mutex_);
        return outOfStep_;
    }

private:
    struct Job {
        controls::DealCardSlot* slot = nullptr;
        std::uint64_t generation = 0;
    };

    const ResultTable& table_;
    mutable std::mutex mutex_;
    std::condition_variable_any queued_;
    std::deque<Job> jobs_;
    std::vector<controls::DealCard> cards_;
    int requests_ = 0;
    int outOfStep_ = 0;
};

std::vector<std::string> tableTitles(const ResultTable& table)
{
    std::vector<std::string> titles;
    for (int row = 0; row < table.rowCount(); ++row)
        titles.push_back(table.cell(row, ResultColumn::Title));
    return titles;
}

class SearchControllerTest : public ::testing::Test {
protected:
    // The controller under test, with the scraper bodies per site; a site
    // without a body gets no scraper. `dispatcher` defaults to the headless one.
    void makeController(std::map<SiteId, ScrapeBody> bodies, controls::UiDispatcher* dispatcher = nullptr)
    {
        bodies_ = std::move(bodies);
        controls::UiDispatcher& ui = dispatcher ? *dispatcher : headless_;
        handover_ = std::make_unique<HandoverSlot>(table_, ui);
        controller_ = std::make_unique<SearchController>(controls_, settings_, ui, table_, *handover_,
                                                         [this](SiteId site) -> std::unique_ptr<SiteScraper> {
                                                             std::lock_guard lock(mutex_);
                                                             created_.push_back(site);
                                                             const auto body = bodies_.find(site);
                                                             if (body == bodies_.end())
                                                                 return nullptr;
                                                             return std::make_unique<FakeScraper>(site, body->second);
                                                         });
    }

    // Sets every site's box, ticking only the listed sites; tick({}) unticks all of them.
    void tick(std::initializer_list<SiteId> sites)
    {
        for (const SiteInfo& info : siteTable)
            controls_.setChecked(info.checkBoxName, std::find(sites.begin(), sites.end(), info.id) != sites.end());
    }
    void tickAll()
    {
        for (const SiteInfo& info : siteTable)
            controls_.setChecked(info.checkBoxName, true);
    }

    std::string caption() const { return controls_.text(controls::SearchButton); }
    std::string status() const { return controls_.text(controls::MainStatusBar); }

    std::vector<SiteId> createdSites()
    {
        std::lock_guard lock(mutex_);
        std::vector<SiteId> sites = created_;
        // Sorted by enum value because the workers may be created in any order.
        std::sort(sites.begin(), sites.end());
        return sites;
    }
    std::vector<std::string> cardTitles()
    {
        std::lock_guard lock(mutex_);
        std::vector<std::string> titles;
        for (const controls::DealCard& card : cards_)
            titles.push_back(card.title);
        return titles;
    }

    // Destroys the controller, which joins its workers, before any member that their bodies use
    // goes away.
    void TearDown() override { controller_.reset(); }

    // What the scraper bodies share with the test; they outlive the controller.
    test::Gate smzdmGate_, baicaioGate_;
    std::atomic<int> search_{1};
    std::atomic<int> ended_{0};

    std::mutex mutex_;
    std::map<SiteId, ScrapeBody> bodies_;
    std::vector<SiteId> created_;
    std::vector<controls::DealCard> cards_;

    controls::HeadlessControlState controls_;
    settings::Settings settings_;
    ResultTable table_;
    std::ostringstream out_;
    // Answers every message box with Ok. The two callbacks keep the card list that a windowless
    // front end would show: each card goes in at its clamped row index, and a clear empties the
    // list.
    controls::HeadlessUiDispatcher
        headless_{out_,
                  {controls::MessageBoxAnswer::Ok,
                   [this](const controls::DealCard& card) {
                       // The card list of the front end without a window.
                       std::lock_guard lock(mutex_);
                       const auto at = static_cast<std::size_t>(std::max(card.rowIndex, 0));
                       cards_.insert(cards_.begin() + static_cast<std::ptrdiff_t>(std::min(at, cards_.size())), card);
                   },
                   [this] {
                       std::lock_guard lock(mutex_);
                       cards_.clear();
                   }}};
    QueuedUiDispatcher queued_{table_};
    std::unique_ptr<HandoverSlot> handover_;
    std::unique_ptr<SearchController> controller_;
};

TEST_F(SearchControllerTest, EmptyKeywordShowsTheMessageAndChangesNothingElse)
{
    makeController({{SiteId::Shenmezhidemai, handsOver(1, 1)}});
    tickAll();
    // An empty keyword must refuse the press before anything else changes: the table keeps its
    // earlier row and generation, and no scraper is created.
    controls_.setText(controls::KeywordBox, "");
    controls_.setVisible(controls::SuggestionListBox, true);
    const auto generation = table_.clear();
    ASSERT_TRUE(insertDealRow(table_, deal("earlier", 1), generation));

    controller_->pressSearchButton();

    EXPECT_FALSE(controls_.isVisible(controls::SuggestionListBox));
    using Record = controls::HeadlessUiDispatcher::MessageBoxRecord;
    EXPECT_EQ(headless_.messageBoxes(),
              (std::vector<Record>{{"请先输入想要搜索的关键词", "注意", controls::MessageBoxButtons::Ok,
                                    controls::MessageBoxAnswer::Ok}}));
    EXPECT_EQ(out_.str(), "注意: 请先输入想要搜索的关键词\n");
    EXPECT_EQ(caption(), "搜索");
    EXPECT_TRUE(controls_.isEnabled(controls::SearchButton));
    EXPECT_EQ(status(), "欢迎使用");
    EXPECT_FALSE(controls_.isVisible(controls::LoadingPicture));
    EXPECT_EQ(controls_.text(controls::MonitorWordsBox), "");
    EXPECT_EQ(table_.currentGeneration(), generation);
    EXPECT_EQ(tableTitles(table_), std::vector<std::string>{"earlier"});
    EXPECT_FALSE(controller_->isSearching());
    EXPECT_TRUE(createdSites().empty());
}

TEST_F(SearchControllerTest, TwoSitesReportTheirStatusThenTheCompletion)
{
    test::Gate& smzdm = smzdmGate_;
    test::Gate& baicaio = baicaioGate_;
    makeController({
        {SiteId::Shenmezhidemai,
         [&](ScrapeContext& context) {
             // hold returns false when the search stops or HangLimit passes, and in that case the
             // body hands over nothing.
             if (smzdm.hold(HangLimit, context.stop))
                 handsOver(2, 1)(context);
         }},
        {SiteId::Baicaio,
         [&](ScrapeContext& context) {
             if (baicaio.hold(HangLimit, context.stop))
                 handsOver(1, 1)(context);
         }},
        {SiteId::Meidebi, handsOver(5, 1)},
    });
    // The third site has a body but stays unticked, so it is never created and its status stays
    // empty.
    tick({SiteId::Shenmezhidemai, SiteId::Baicaio});
    // This row of an earlier search must be gone right after the press, as the row count of 0
    // shows.
    table_.appendRow({}, table_.currentGeneration()); // a row of an earlier search

    controller_->pressSearchButton();

    EXPECT_EQ(caption(), "停止");
    EXPECT_TRUE(controls_.isEnabled(controls::SearchButton));
    EXPECT_EQ(status(), "搜索中，请稍后");
    EXPECT_TRUE(controls_.isVisible(controls::LoadingPicture));
    EXPECT_EQ(controls_.text(controls::MonitorWordsBox), "尿不湿");
    EXPECT_EQ(table_.rowCount(), 0);
    EXPECT_EQ(controller_->siteStatus(SiteId::Shenmezhidemai), "什么值得买搜索中...");
    EXPECT_EQ(controller_->siteStatus(SiteId::Baicaio), "白菜哦搜索中...");
    EXPECT_EQ(controller_->siteStatus(SiteId::Meidebi), "");
    EXPECT_TRUE(controller_->isSearching());

    baicaio.open();
    // Only the released site has finished, and the status bar joins both site statuses: one still
    // searching, one finished.
    ASSERT_TRUE(eventually([&] { return status() == "什么值得买搜索中...白菜哦搜索完毕  "; })) << status();
    EXPECT_EQ(caption(), "停止");

    smzdm.open();
    ASSERT_TRUE(waitIdle(*controller_));
    // The total of 3 is the two deals of one site plus the one deal of the other.
    EXPECT_EQ(status(), "搜索完毕，共找到3条信息");
    EXPECT_EQ(caption(), "搜索");
    EXPECT_EQ(controller_->siteStatus(SiteId::Shenmezhidemai), "什么值得买搜索完毕  ");
    EXPECT_EQ(createdSites(), (std::vector<SiteId>{SiteId::Shenmezhidemai, SiteId::Baicaio}));
    EXPECT_EQ(cardTitles(), tableTitles(table_));
}

TEST_F(SearchControllerTest, SitesThatFindNothingStillFinish)
{
    // Every request of these sites fails: they hand over nothing and return at
    // once, and one site has no scraper at all. Repeated because a worker that
    // ends at once races the rest of the start command.
    std::map<SiteId, ScrapeBody> bodies;
    // The site left out gets no body, so the factory returns nullptr for it; it must still report
    // that it finished.
    for (const SiteInfo& info : siteTable)
        if (info.id != SiteId::Juchaozhi)
            bodies[info.id] = [](ScrapeContext&) {};
    makeController(bodies);
    tickAll();

    // Thirty rounds give the race between workers that end at once and the start command many
    // chances to show itself.
    for (int round = 0; round < 30; ++round) {
        controller_->pressSearchButton();
        ASSERT_TRUE(waitIdle(*controller_)) << "round " << round;
        EXPECT_EQ(status(), "搜索完毕，共找到0条信息") << "round " << round;
        EXPECT_EQ(caption(), "搜索") << "round " << round;
        for (const SiteInfo& info : siteTable)
            EXPECT_EQ(controller_->siteStatus(info.id), std::string(info.name) + "搜索完毕  ");
    }
    // No card hid the loading picture; the end of the search does.
    EXPECT_FALSE(controls_.isVisible(controls::LoadingPicture));
}

TEST_F(SearchControllerTest, FailedSiteSaysWhyAndTheCompletionNamesIt)
{
    makeController({
        {SiteId::Shenmezhidemai, handsOver(2, 1)},
        {SiteId::Baicaio, [](ScrapeContext& context) { context.failure = "712 服务器未响应!"; }},
        {SiteId::Meidebi, [](ScrapeContext& context) { context.failure = "711 发送请求失败!"; }},
    });
    tick({SiteId::Shenmezhidemai, SiteId::Baicaio, SiteId::Meidebi});

    controller_->pressSearchButton();
    ASSERT_TRUE(waitIdle(*controller_));

    EXPECT_EQ(controller_->siteStatus(SiteId::Baicaio), "白菜哦搜索失败：712 服务器未响应!  ");
    EXPECT_EQ(controller_->siteStatus(SiteId::Shenmezhidemai), "什么值得买搜索完毕  ");
    // Failed sites are named after the total, in site order; the total of 2 comes only from the
    // site that succeeded.
    EXPECT_EQ(status(), "搜索完毕，共找到2条信息（白菜哦、没得比搜索失败）");
    // Each outcome gives the site, the number of deals handed over, the failure text (empty on
    // success) and a flag that is true for all three.
    EXPECT_EQ(controller_->siteOutcomes(),
              (std::vector<SiteOutcome>{{SiteId::Shenmezhidemai, 2, "", true},
                                        {SiteId::Baicaio, 0, "712 服务器未响应!", true},
                                        {SiteId::Meidebi, 0, "711 发送请求失败!", true}}));

    // The next search starts with clean outcomes.
    tick({SiteId::Shenmezhidemai});
    // With one site ticked, the outcomes no longer list the failed sites of the last search.
    controller_->pressSearchButton();
    ASSERT_TRUE(waitIdle(*controller_));
    EXPECT_EQ(status(), "搜索完毕，共找到2条信息");
    EXPECT_EQ(controller_->siteOutcomes(), (std::vector<SiteOutcome>{{SiteId::Shenmezhidemai, 2, "", true}}));
}

TEST_F(SearchControllerTest, CriteriaThatCannotBeSearchedAreRefusedAtOnce)
{
    makeController({{SiteId::Shenmezhidemai, handsOver(1, 1)}});
    tick({});

    // Two refused presses, first with no site ticked and then with a lower price that is not a
    // number; out_ keeps both messages in order.
    controller_->pressSearchButton();
    tick({SiteId::Shenmezhidemai});
    controls_.setChecked(controls::PriceSwitch, true);
    controls_.setText(controls::LowerPriceBox, "1oo");
    controller_->pressSearchButton();

    EXPECT_EQ(out_.str(), "注意: 请至少选择一个搜索目标\n注意: 最低价格“1oo”不是数字，请重新输入\n");
    EXPECT_EQ(caption(), "搜索");
    EXPECT_EQ(status(), "欢迎使用");
    EXPECT_FALSE(controls_.isVisible(controls::LoadingPicture));
    EXPECT_FALSE(controller_->isSearching());
    EXPECT_TRUE(createdSites().empty());
}

TEST_F(SearchControllerTest, StopEndsEveryWorkerAndNoRowFollows)
{
    std::atomic<int>& search = search_;
    std::atomic<int>& ended = ended_;
    std::map<SiteId, ScrapeBody> bodies;
    for (const SiteInfo& info : siteTable)
        bodies[info.id] = [&](ScrapeContext& context) { handsOver(-1, search, &ended)(context); };
    makeController(bodies);
    int abandoned = 0;
    // The abandon callback must run exactly once for one stop.
    controller_->setAbandonLinkResolution([&] { ++abandoned; });
    tickAll();

    controller_->pressSearchButton();
    ASSERT_TRUE(eventually([&] { return table_.rowCount() >= 30; }));
    // Stops once at least 30 rows have arrived, while the workers are still handing over without
    // end.
    controller_->pressSearchButton();

    EXPECT_EQ(caption(), "搜索");
    EXPECT_TRUE(controls_.isEnabled(controls::SearchButton));
    EXPECT_EQ(status(), "已停止搜索");
    EXPECT_FALSE(controls_.isVisible(controls::LoadingPicture));
    EXPECT_EQ(abandoned, 1);
    EXPECT_FALSE(controller_->isSearching());
    // The status texts keep their values until the next start.
    EXPECT_EQ(controller_->siteStatus(SiteId::Zhizhizhi), "值值值搜索中...");
    const std::vector<std::string> rowsAtStop = tableTitles(table_);

    // The workers end only through a refused hand-over, and the rows and cards must stay exactly
    // as they were at the stop.
    ASSERT_TRUE(eventually([&] { return ended == SiteCount; }));
    EXPECT_EQ(tableTitles(table_), rowsAtStop);
    EXPECT_EQ(cardTitles(), rowsAtStop);
    EXPECT_EQ(status(), "已停止搜索");

    // A new search starts at once and shows only its own deals.
    search = 2;
    controller_->pressSearchButton();
    EXPECT_EQ(caption(), "停止");
    ASSERT_TRUE(eventually([&] { return table_.rowCount() >= 30; }));
    controller_->pressSearchButton();
    controller_.reset(); // joins every worker
    for (const std::string& title : tableTitles(table_))
        EXPECT_NE(title.find("#2#"), std::string::npos) << title;
    EXPECT_EQ(cardTitles(), tableTitles(table_));
}

TEST_F(SearchControllerTest, StopReleasesAWorkerWaitingForItsCard)
{
    QueuedUiDispatcher& ui = queued_;
    std::atomic<int>& ended = ended_;
    // The queued dispatcher runs no job on its own, so the worker's first hand-over waits for a
    // card that no UI thread shows.
    makeController({{SiteId::Shenmezhidemai, handsOver(-1, 1, &ended)}}, &ui);
    tick({SiteId::Shenmezhidemai});

    controller_->pressSearchButton();
    ASSERT_TRUE(eventually([&] { return ui.requests() == 1; }));
    controller_->pressSearchButton(); // the UI thread has not run the job yet

    EXPECT_EQ(caption(), "搜索");
    EXPECT_EQ(status(), "已停止搜索");
    ASSERT_TRUE(eventually([&] { return ended == 1; }));
    // A successful try_lock shows that the stopped worker no longer holds the result lock; it is
    // unlocked at once.
    ASSERT_TRUE(handover_->resultLock().try_lock());
    handover_->resultLock().unlock();

    // The queued job still shows the card of the row that was inserted.
    ASSERT_TRUE(ui.runOne());
    EXPECT_EQ(ui.cardTitles(), tableTitles(table_));
    EXPECT_EQ(table_.rowCount(), 1);
    // Still one request: the worker handed over nothing more after the stop.
    EXPECT_EQ(ui.requests(), 1);
}

TEST_F(SearchControllerTest, CardJobOfAnEndedSearchIsAcknowledgedAndDropped)
{
    QueuedUiDispatcher& ui = queued_;
    std::atomic<int>& search = search_;
    // The body reads search when it runs, so the second search's deal ends in "#2#0".
    makeController({{SiteId::Shenmezhidemai, [&](ScrapeContext& context) { handsOver(1, search)(context); }}}, &ui);
    tick({SiteId::Shenmezhidemai});

    controller_->pressSearchButton();
    ASSERT_TRUE(eventually([&] { return ui.requests() == 1; }));
    // Stops, then starts again with search 2 while the first search's card job is still queued.
    controller_->pressSearchButton();
    search = 2;
    controller_->pressSearchButton(); // the old job is still queued

    // The old job runs after the new search began: no card, but acknowledged,
    // and only then may the new search's worker fill the slot.
    ASSERT_TRUE(ui.runOne());
    EXPECT_TRUE(ui.cardTitles().empty());
    ASSERT_TRUE(ui.runOne());
    EXPECT_EQ(ui.cardTitles(), std::vector<std::string>{"Shenmezhidemai#2#0"});
    EXPECT_EQ(tableTitles(table_), std::vector<std::string>{"Shenmezhidemai#2#0"});
    ASSERT_TRUE(waitIdle(*controller_));
    EXPECT_EQ(status(), "搜索完毕，共找到1条信息");
}

TEST_F(SearchControllerTest, RowsAndCardsStayInStepUnderSixWorkers)
{
    constexpr int perSite = 40;
    QueuedUiDispatcher& ui = queued_;
    std::map<SiteId, ScrapeBody> bodies;
    for (const SiteInfo& info : siteTable) {
        // For a site whose id converts to 0, the times start 0, 22, ..., since 7919 % 53 is 22.
        // All times lie in 0..52, so they repeat both within and across sites.
        const int salt = static_cast<int>(info.id) * 37;
        // Times that repeat and interleave, so rows go in at every place.
        bodies[info.id] = handsOver(perSite, 1, nullptr, [salt](int i) { return (i * 7919 + salt) % 53; });
    }
    makeController(bodies, &ui);
    tickAll();

    // Stands in for the UI thread; the 50 ms wait lets it notice the stop request between jobs.
    std::jthread uiThread([&ui](std::stop_token stop) {
        while (!stop.stop_requested())
            ui.runOne(stop, 50ms);
    });
    controller_->pressSearchButton();
    ASSERT_TRUE(waitIdle(*controller_));
    uiThread.request_stop();
    uiThread.join();

    // Six sites times 40 deals each, matching the 240 in the status text.
    EXPECT_EQ(table_.rowCount(), SiteCount * perSite);
    EXPECT_EQ(status(), "搜索完毕，共找到240条信息");
    EXPECT_EQ(ui.outOfStep(), 0);
    EXPECT_EQ(ui.cardTitles(), tableTitles(table_));
    // Each row's update time must be at least the next row's, whatever order the workers handed
    // them over in.
    for (int row = 1; row < table_.rowCount(); ++row)
        EXPECT_GE(std::stoll(table_.cell(row - 1, ResultColumn::UpdateTime)),
                  std::stoll(table_.cell(row, ResultColumn::UpdateTime)));
}

TEST_F(SearchControllerTest, SiteCompletesTheDealUnderTheLockAndKeepsTheDescriptionOnTheCard)
{
    makeController({{SiteId::Juchaozhi, [](ScrapeContext& context) {
                         DealHandOver handOver{deal("聚超值的好价", 0)};
                         handOver.deal.description = "只在卡片上";
                         handOver.descriptionOnCardOnly = true;
                         // Only the controller runs this, under its lock, and the row must show
                         // the time it sets.
                         handOver.completeUnderLock = [](DealItem& item) { item.updateTime = 1691980622; };
                         EXPECT_TRUE(context.sink.handOver(std::move(handOver)));
                     }}});
    tick({SiteId::Juchaozhi});

    controller_->pressSearchButton();
    ASSERT_TRUE(waitIdle(*controller_));

    ASSERT_EQ(table_.rowCount(), 1);
    // The description shows on the card but not in the table, because descriptionOnCardOnly is
    // set.
    EXPECT_EQ(table_.cell(0, ResultColumn::Description), "");
    EXPECT_EQ(table_.cell(0, ResultColumn::UpdateTime), "1691980622");
    std::lock_guard lock(mutex_);
    ASSERT_EQ(cards_.size(), 1u);
    EXPECT_EQ(cards_[0].rowIndex, 0);
    EXPECT_EQ(cards_[0].description, "只在卡片上");
    EXPECT_EQ(cards_[0].updateTime, "1691980622");
    EXPECT_EQ(cards_[0].pictureBytes.size(), 32u);
}

} // namespace
} // namespace tessaro::search::search_controller_test
