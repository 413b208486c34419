/*
 * Shows an item's price history as a chart in a dialog: draw rebuilds every series and sets both
 * axes from the ranges and ticks that priceChartScale works out. With a source, a timer calls
 * refresh, which runs the source on a jthread; the answer is posted back through gate_ to
 * takeAnswer, which redraws only when the points differ. requesting_ lets only one request run at
 * a time. The destructor closes the gate before it stops the thread and hands it to reaper_, so a
 * late answer never reaches a dialog being destroyed.
 */
#include "desktop/PriceChartDialog.h"

#include "desktop/PriceChartScale.h"
#include "desktop/QtText.h"

#include <QChart>
#include <QCursor>
#include <QChartView>
#include <QDateTime>
#include <QDateTimeAxis>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QScatterSeries>
#include <QToolTip>
#include <QValueAxis>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>
#include <vector>

namespace tessaro::desktop {

namespace {

QString priceText(double price)
{
    // Whole prices print without decimals and others with two: 99.0 gives "99" and 99.5 gives
    // "99.50".
    return QString::number(price, 'f', price == static_cast<double>(static_cast<long long>(price)) ? 0 : 2);
}

QString qtTimeFormat(TimeLabels labels)
{
    switch (labels) {
    case TimeLabels::HourMinute:
        break;
    case TimeLabels::DayHourMinute:
        return QStringLiteral("MM-dd HH:mm");
    case TimeLabels::MonthDay:
        return QStringLiteral("MM-dd");
    case TimeLabels::YearMonthDay:
        return QStringLiteral("yyyy-MM-dd");
    }
    // HourMinute breaks out of the switch, and so does any value outside the enum; both get
    // "HH:mm".
    return QStringLiteral("HH:mm");
}

QString monthDay(const QDate& day)
{
    // Month and day have no leading zeros, so December 3 reads "12月3日".
    return QStringLiteral("%1月%2日").arg(day.month()).arg(day.day());
}

// What the tick labels leave out: the day of hour ticks, the year of day
// ticks ("2026年", "2025年 – 2026年").
QString timeAxisTitle(const TimeScale& scale, std::int64_t firstPoint, std::int64_t lastPoint)
{
    // The dates are read on the local clock, the same clock the tick labels use.
    const QDate first = QDateTime::fromMSecsSinceEpoch(firstPoint).date();
    const QDate last = QDateTime::fromMSecsSinceEpoch(lastPoint).date();
    switch (scale.labels) {
    case TimeLabels::HourMinute:
        // Hour ticks cover less than a day, but that range may cross midnight; the title then
        // names both days, as in "12月3日 – 12月4日".
        return first == last ? monthDay(first) : monthDay(first) + QStringLiteral(" – ") + monthDay(last);
    case TimeLabels::DayHourMinute:
    case TimeLabels::MonthDay:
        return first.year() == last.year() ? QStringLiteral("%1年").arg(first.year())
                                           : QStringLiteral("%1年 – %2年").arg(first.year()).arg(last.year());
    // Year-month-day ticks already carry the year, so the axis gets an empty title.
    case TimeLabels::YearMonthDay:
        break;
    }
    return {};
}

// What a marker under the pointer tells: "¥99.50  12月3日 14:05  白菜哦".
QString pointCaption(const QPointF& point, const QString& site)
{
    // The x value holds milliseconds since the epoch as a qreal, so it is cast back to get the
    // point's time.
    const QDateTime time = QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(point.x()));
    return QStringLiteral("¥%1  %2 %3  %4")
        .arg(priceText(point.y()), monthDay(time.date()), time.toString(QStringLiteral("HH:mm")), site);
}

void tellPointsOnHover(QScatterSeries* markers, const QString& site)
{
    // The tooltip follows the pointer while it is over a marker and is hidden when the pointer
    // leaves.
    QObject::connect(markers, &QScatterSeries::hovered, markers, [site](const QPointF& point, bool entered) {
        if (entered)
            QToolTip::showText(QCursor::pos(), pointCaption(point, site));
        else
            QToolTip::hideText();
    });
}

bool samePoints(const client::PriceHistory& a, const client::PriceHistory& b)
{
    // The four-iterator std::equal returns false when the lengths differ, so a history that gains
    // a point counts as changed.
    return a.item == b.item && a.lowest90 == b.lowest90
        && std::equal(a.points.begin(), a.points.end(), b.points.begin(), b.points.end(),
                      [](const client::PricePoint& x, const client::PricePoint& y) {
                          return x.time == y.time && x.price == y.price && x.site == y.site;
                      });
}

} // namespace

QString PriceChartDialog::lowestCaption(const client::PricePoint& lowest)
{
    // With a price of 99.5 on December 3 this gives "最低 ¥99.50（12月3日，SITE）"; an empty site is left
    // empty here.
    const QDate day = QDateTime::fromMSecsSinceEpoch(lowest.time).date();
    return QStringLiteral("最低 ¥%1（%2月%3日，%4）")
        .arg(priceText(lowest.price))
        .arg(day.month())
        .arg(day.day())
        .arg(fromUtf8(lowest.site));
}

PriceChartDialog::PriceChartDialog(const client::PriceHistory& history, const std::string& title, QWidget* parent,
                                   HistorySource source, std::chrono::milliseconds refreshInterval)
    : QDialog(parent), source_(std::move(source))
{
    setObjectName(QStringLiteral("价格走势"));
    setWindowTitle(QStringLiteral("价格走势 - ") + fromUtf8(title));
    resize(640, 400);

    // Both axes are added before draw, because draw attaches every series to them; the chart is
    // handed to the view below.
    chart_ = new QChart;
    chart_->setTitle(fromUtf8(title));
    timeAxis_ = new QDateTimeAxis;
    priceAxis_ = new QValueAxis;
    // Ticks on whole steps from the first, which need not be the axis' end.
    priceAxis_->setTickType(QValueAxis::TicksDynamic);
    // The label format is read as Latin-1 printf text: the sign goes into
    // the title instead.
    priceAxis_->setTitleText(QStringLiteral("价格（元）"));
    chart_->addAxis(timeAxis_, Qt::AlignBottom);
    chart_->addAxis(priceAxis_, Qt::AlignLeft);
    draw(history);

    auto* view = new QChartView(chart_, this);
    view->setRenderHint(QPainter::Antialiasing);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view);

    // Without a source no timer starts. With one, the first refresh comes one interval after the
    // dialog opens, not at once.
    if (source_) {
        refreshTimer_.setInterval(refreshInterval);
        connect(&refreshTimer_, &QTimer::timeout, this, [this] { refresh(); });
        refreshTimer_.start();
    }
}

PriceChartDialog::~PriceChartDialog()
{
    // No answer reaches this dialog from now on; a request under way is
    // abandoned and joined off the UI thread.
    gate_.close();
    // The jthread is empty until the first refresh, and then there is nothing to stop.
    if (request_.joinable()) {
        request_.request_stop();
        reaper_.reap(std::move(request_));
    }
}

void PriceChartDialog::refresh()
{
    // requesting_ is cleared only in takeAnswer. Every request that is not stopped posts an
    // answer, even an empty one, so the flag always comes back down.
    if (!source_ || requesting_)
        return;
    requesting_ = true;
    // The last request has ended (it posted its answer); its thread is
    // joined elsewhere.
    reaper_.reap(std::move(request_));
    // The thread gets its own copy of the source and never touches the dialog's state; it only
    // posts what it got through the gate.
    request_ = std::jthread([this, source = source_](std::stop_token stop) {
        std::optional<client::PriceHistory> history = source(stop);
        if (stop.stop_requested())
            return;
        // mutable lets the captured history be moved on into takeAnswer rather than copied.
        gate_.post([this, history = std::move(history)]() mutable { takeAnswer(std::move(history)); });
    });
}

void PriceChartDialog::takeAnswer(std::optional<client::PriceHistory> history)
{
    requesting_ = false;
    // No answer, or one without prices, leaves the chart as it is: an item's
    // prices do not vanish while one looks at them.
    if (!history || history->points.empty() || samePoints(*history, history_))
        return;
    draw(*history);
}

void PriceChartDialog::draw(const client::PriceHistory& history)
{
    // history_ is set even when the history is empty, and the chart is then left with no series.
    history_ = history;
    chart_->removeAllSeries();
    const std::vector<client::PricePoint>& points = history.points;
    if (points.empty())
        return;

    // A single offset, taken at the first point's time, is used for the whole range; for UTC+8 it
    // is 28,800,000 ms.
    const std::int64_t utcOffset =
        static_cast<std::int64_t>(QDateTime::fromMSecsSinceEpoch(points.front().time).offsetFromUtc()) * 1000;
    const PriceChartScale scale = priceChartScale(points, utcOffset);
    priceAxis_->setRange(scale.price.min, scale.price.max);
    priceAxis_->setTickAnchor(scale.price.firstTick);
    priceAxis_->setTickInterval(scale.price.step);
    // A printf format built from the decimal count: 2 gives "%.2f".
    priceAxis_->setLabelFormat(QStringLiteral("%.%1f").arg(scale.price.decimals));
    timeAxis_->setRange(QDateTime::fromMSecsSinceEpoch(scale.time.min),
                        QDateTime::fromMSecsSinceEpoch(scale.time.max));
    timeAxis_->setTickCount(scale.time.tickCount);
    timeAxis_->setFormat(qtTimeFormat(scale.time.labels));
    // The points need not be in time order, so the first and last times are searched for.
    const auto [first, last] = std::minmax_element(points.begin(), points.end(), [](const auto& a, const auto& b) {
        return a.time < b.time;
    });
    timeAxis_->setTitleText(timeAxisTitle(scale.time, first->time, last->time));

    // A series must be added to the chart before it can be attached to the chart's axes.
    const auto attach = [this](QXYSeries* series) {
        chart_->addSeries(series);
        series->attachAxis(timeAxis_);
        series->attachAxis(priceAxis_);
    };

    // One line per site, in the order the sites first show up, so that the
    // sites are told apart; a line of one price is its marker alone.
    std::vector<std::pair<std::string, QLineSeries*>> lines;
    for (const client::PricePoint& point : points) {
        auto line =
            std::find_if(lines.begin(), lines.end(), [&](const auto& entry) { return entry.first == point.site; });
        // An empty site still gets its own line, named "其它".
        if (line == lines.end()) {
            auto* series = new QLineSeries;
            series->setName(point.site.empty() ? QStringLiteral("其它") : fromUtf8(point.site));
            attach(series);
            line = lines.insert(lines.end(), {point.site, series});
        }
        line->second->append(static_cast<qreal>(point.time), point.price);
    }
    // Every price a marker in its line's colour, drawn over the lines; the
    // legend names each site once.
    for (const auto& [site, line] : lines) {
        auto* markers = new QScatterSeries;
        markers->setName(line->name());
        markers->setMarkerSize(8);
        // The line was attached above, so the colour read here is the one the chart gave it.
        markers->setColor(line->color());
        markers->setBorderColor(line->color().darker(130));
        markers->append(line->points());
        attach(markers);
        for (QLegendMarker* legend : chart_->legend()->markers(markers))
            legend->setVisible(false);
        tellPointsOnHover(markers, line->name());
    }

    // Points cannot be empty here; when prices tie, the first such point in the list is starred.
    const auto lowest =
        std::min_element(points.begin(), points.end(), [](const auto& a, const auto& b) { return a.price < b.price; });
    auto* mark = new QScatterSeries;
    mark->setName(lowestCaption(*lowest));
    mark->setMarkerShape(QScatterSeries::MarkerShapeStar);
    mark->setMarkerSize(16);
    mark->setColor(Qt::red);
    mark->setBorderColor(Qt::darkRed);
    mark->append(static_cast<qreal>(lowest->time), lowest->price);
    attach(mark);
    // An empty site is named "其它" in the tooltip, as the lines name it, though the legend caption
    // shows the site as it is.
    tellPointsOnHover(mark, lowest->site.empty() ? QStringLiteral("其它") : fromUtf8(lowest->site));
}

} // namespace tessaro::desktop

#include "moc_PriceChartDialog.cpp"
