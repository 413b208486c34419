#pragma once

#include "client/PriceHistory.h"
#include "desktop/UiThreadGate.h"
#include "search/ThreadReaper.h"

#include <QDialog>
#include <QTimer>

#include <chrono>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>

class QChart;
class QDateTimeAxis;
class QValueAxis;

namespace tessaro::desktop {

/// The window's "价格走势": an item's prices over time as the service saw
/// them, one line per deal site with a marker on every price (its price,
/// time and site shown under the pointer), the lowest point marked and
/// named, on axes fitted to the data (PriceChartScale).
/// While it is open it asks for the history again every refresh interval,
/// on a thread of its own, and redraws when the answer differs.
class PriceChartDialog final : public QDialog {
    Q_OBJECT

public:
    /// Asks the service for the item's history again; runs off the UI
    /// thread and should end soon once `stop` is requested. Nothing when the
    /// service gave no answer.
    using HistorySource = std::function<std::optional<client::PriceHistory>(std::stop_token)>;

    static constexpr std::chrono::milliseconds DefaultRefreshInterval{60'000};

    /// `history` must hold at least one point; `title` is the deal's title.
    /// Without a `source` the chart stays as it was drawn.
    PriceChartDialog(const client::PriceHistory& history, const std::string& title, QWidget* parent,
                     HistorySource source = {}, std::chrono::milliseconds refreshInterval = DefaultRefreshInterval);
    ~PriceChartDialog() override;

    QChart* chart() const { return chart_; }

    /// The history drawn now.
    const client::PriceHistory& history() const { return history_; }

    /// Asks the source at once, unless a request is still under way; the
    /// timer calls it every refresh interval.
    void refresh();

    /// The caption of the lowest point: "最低 ¥PRICE（M月D日，SITE）".
    static QString lowestCaption(const client::PricePoint& lowest);

private:
    void draw(const client::PriceHistory& history);
    void takeAnswer(std::optional<client::PriceHistory> history);

    QChart* chart_ = nullptr;
    QDateTimeAxis* timeAxis_ = nullptr;
    QValueAxis* priceAxis_ = nullptr;
    client::PriceHistory history_;
    HistorySource source_;
    QTimer refreshTimer_;
    bool requesting_ = false;
    // Declared before the thread, so that it outlives the thread's last post.
    UiThreadGate gate_;
    // Joins finished requests off the UI thread.
    search::ThreadReaper reaper_;
    std::jthread request_;
};

} // namespace tessaro::desktop
