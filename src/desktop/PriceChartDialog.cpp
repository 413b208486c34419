#include "desktop/PriceChartDialog.h"

#include "desktop/QtText.h"

#include <QChart>
#include <QChartView>
#include <QDateTime>
#include <QDateTimeAxis>
#include <QLineSeries>
#include <QScatterSeries>
#include <QValueAxis>
#include <QVBoxLayout>

#include <algorithm>
#include <map>

namespace tessaro::desktop {

namespace {

QString priceText(double price)
{
    return QString::number(price, 'f', price == static_cast<double>(static_cast<long long>(price)) ? 0 : 2);
}

} // namespace

QString PriceChartDialog::lowestCaption(const client::PricePoint& lowest)
{
    const QDate day = QDateTime::fromMSecsSinceEpoch(lowest.time).date();
    return QStringLiteral("最低 ¥%1（%2月%3日，%4）")
        .arg(priceText(lowest.price))
        .arg(day.month())
        .arg(day.day())
        .arg(fromUtf8(lowest.site));
}

PriceChartDialog::PriceChartDialog(const client::PriceHistory& history, const std::string& title, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("价格走势"));
    setWindowTitle(QStringLiteral("价格走势 - ") + fromUtf8(title));
    resize(640, 400);

    chart_ = new QChart;
    chart_->setTitle(fromUtf8(title));
    auto* time = new QDateTimeAxis;
    time->setFormat(QStringLiteral("MM-dd"));
    auto* price = new QValueAxis;
    // The label format is read as Latin-1 printf text: the sign goes into
    // the title instead.
    price->setLabelFormat(QStringLiteral("%.0f"));
    price->setTitleText(QStringLiteral("价格（元）"));
    chart_->addAxis(time, Qt::AlignBottom);
    chart_->addAxis(price, Qt::AlignLeft);

    // One line per site, so the sites are told apart.
    std::map<std::string, QLineSeries*> bySite;
    for (const client::PricePoint& point : history.points) {
        QLineSeries*& series = bySite[point.site];
        if (!series) {
            series = new QLineSeries;
            series->setName(point.site.empty() ? QStringLiteral("其它") : fromUtf8(point.site));
            series->setPointsVisible(true);
            chart_->addSeries(series);
            series->attachAxis(time);
            series->attachAxis(price);
        }
        series->append(static_cast<qreal>(point.time), point.price);
    }

    if (!history.points.empty()) {
        const auto lowest = std::min_element(history.points.begin(), history.points.end(),
                                             [](const auto& a, const auto& b) { return a.price < b.price; });
        auto* mark = new QScatterSeries;
        mark->setName(lowestCaption(*lowest));
        mark->setMarkerSize(12);
        mark->setColor(Qt::red);
        mark->append(static_cast<qreal>(lowest->time), lowest->price);
        chart_->addSeries(mark);
        mark->attachAxis(time);
        mark->attachAxis(price);

        const auto [low, high] = std::minmax_element(history.points.begin(), history.points.end(),
                                                     [](const auto& a, const auto& b) { return a.price < b.price; });
        const double margin = std::max(1.0, (high->price - low->price) * 0.1);
        price->setRange(std::max(0.0, low->price - margin), high->price + margin);
        const qint64 first = history.points.front().time;
        const qint64 last = std::max<qint64>(history.points.back().time, first + 24LL * 60 * 60 * 1000);
        time->setRange(QDateTime::fromMSecsSinceEpoch(first), QDateTime::fromMSecsSinceEpoch(last));
        // A tick a day at most, so that no two ticks show the same date.
        constexpr qint64 Day = 24LL * 60 * 60 * 1000;
        const qint64 days = std::max<qint64>(1, (last - first + Day - 1) / Day);
        time->setTickCount(static_cast<int>(std::min<qint64>(days, 6) + 1));
    }

    auto* view = new QChartView(chart_, this);
    view->setRenderHint(QPainter::Antialiasing);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view);
}

} // namespace tessaro::desktop

#include "moc_PriceChartDialog.cpp"
