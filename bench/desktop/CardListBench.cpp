// Card list figures: the cost of adding one card at 10, 1,000 and 10,000
// cards (budget: flat), the number of widgets at each count (budget: equal)
// and the resident memory a card takes without a picture. Runs on the
// offscreen platform.
#include "controls/MainWindowControls.h"
#include "controls/UiDispatcher.h"
#include "desktop/cards/CardList.h"
#include "desktop/cards/ResultPresenter.h"

#include <QApplication>
#include <QLabel>
#include <QScrollBar>
#include <QWheelEvent>

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <memory>
#include <string>

using namespace tessaro;
using namespace tessaro::desktop::cards;

namespace {

void ensureApplication()
{
    if (QApplication::instance())
        return;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "bench_desktop";
    static char* argv[] = {name, nullptr};
    static QApplication application(argc, argv);
}

class Slot final : public controls::DealCardSlot {
public:
    controls::DealCard card;
    const controls::DealCard* cardFor(std::uint64_t) const override { return &card; }
    void acknowledge() override {}
};

// A deal as a search hands it over, without a picture.
controls::DealCard deal(int rowIndex, int number)
{
    controls::DealCard card;
    card.rowIndex = rowIndex;
    card.updateTime = "1683858615";
    card.title = "好奇金装纸尿裤L码 " + std::to_string(number) + " 片装 超薄透气";
    card.description = "京东自营，叠加满 199 减 100 元券后到手价 89 元，折合每片 0.89 元，近期好价，需要的可以入手。";
    card.priceText = "89元（需用券）";
    card.platformText = "京东";
    card.couponText = {"满199减100", "满99减10", "", ""};
    return card;
}

// The card area of the main window with the presenter built on it.
struct Bench {
    // Before any widget: the application object.
    bool applicationReady = (ensureApplication(), true);
    QWidget window;
    std::unique_ptr<ResultPresenter> presenter;
    Slot slot;
    int serial = 0;

    explicit Bench(bool shown = true)
    {
        window.resize(833, 700);
        auto* carrier = new QLabel(&window);
        carrier->setObjectName(QString::fromUtf8(controls::CardArea));
        carrier->setGeometry(-7, 48, 831, 560);
        auto* scrollBar = new QScrollBar(Qt::Vertical, &window);
        scrollBar->setGeometry(799, 50, 20, 550);
        presenter = std::make_unique<ResultPresenter>(ResultPresenterControls{&window, carrier, scrollBar, nullptr,
                                                                              nullptr, buildCardTemplate(*carrier)});
        if (shown)
            window.show();
        QApplication::processEvents();
    }

    void add(int rowIndex)
    {
        slot.card = deal(rowIndex, ++serial);
        presenter->addDealCard(slot, 1);
    }

    void fill(int count)
    {
        presenter->clearCards();
        for (int i = 0; i < count; ++i)
            add(i);
    }

    int cards() const { return presenter->cardList().cardCount(); }
    qsizetype widgets() const { return window.findChildren<QWidget*>().size(); }
};

long residentBytes()
{
    std::ifstream statm("/proc/self/statm");
    long size = 0;
    long resident = 0;
    statm >> size >> resident;
    return resident * sysconf(_SC_PAGESIZE);
}

// Resident memory per card without a picture: /proc/self/statm before and
// after 10,000 cards. First of all, so the heap has not yet grown for other
// benchmarks; the window stays hidden, since painting takes no memory per card.
void BM_ResidentMemoryPerCard(benchmark::State& state)
{
    constexpr int Cards = 10000;
    Bench bench(false);
    bench.fill(10);
    for (auto _ : state) {
        state.PauseTiming();
        bench.presenter->clearCards();
        const long before = residentBytes();
        state.ResumeTiming();
        for (int i = 0; i < Cards; ++i)
            bench.add(i);
        state.PauseTiming();
        state.counters["bytes_per_card"] = static_cast<double>(residentBytes() - before) / Cards;
        state.ResumeTiming();
    }
    state.counters["widgets"] = static_cast<double>(bench.widgets());
}
BENCHMARK(BM_ResidentMemoryPerCard)->Iterations(1)->Unit(benchmark::kMillisecond);

// Adds card number N (at the top, as the newest deal comes, or at the end)
// onto N-1 cards. The list is refilled now and then, outside the timing, so
// the count stays within 1 % of N.
void addCard(benchmark::State& state, bool atTop)
{
    const int target = static_cast<int>(state.range(0));
    const int slack = std::max(1, target / 100);
    Bench bench;
    bench.fill(target - 1);
    for (auto _ : state) {
        if (bench.cards() >= target - 1 + slack) {
            state.PauseTiming();
            bench.fill(target - 1);
            state.ResumeTiming();
        }
        bench.add(atTop ? 0 : bench.cards());
    }
    state.counters["cards"] = bench.cards();
    state.counters["widgets"] = static_cast<double>(bench.widgets());
}

void BM_AddDealCardAtTop(benchmark::State& state)
{
    addCard(state, true);
}
BENCHMARK(BM_AddDealCardAtTop)->Arg(10)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_AddDealCardAtEnd(benchmark::State& state)
{
    addCard(state, false);
}
BENCHMARK(BM_AddDealCardAtEnd)->Arg(10)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

// One wheel notch over N cards, down until the end and back up.
void BM_WheelNotch(benchmark::State& state)
{
    Bench bench;
    bench.fill(static_cast<int>(state.range(0)));
    CardList& list = bench.presenter->cardList();
    int direction = -1;
    for (auto _ : state) {
        if (list.currentTop() == 0)
            direction = -1;
        else if (list.currentTop() == list.viewportHeight() - list.contentHeight())
            direction = 1;
        list.列表_滚动(direction);
    }
}
BENCHMARK(BM_WheelNotch)->Arg(10)->Arg(10000)->Unit(benchmark::kMicrosecond);


} // namespace
