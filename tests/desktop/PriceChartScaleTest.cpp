// The price chart's axes, GUI-free: for histories of every shape both axes
// hold every point clear of their ends, with a few ticks whose labels all
// differ, hours for a day's prices and dates beyond.
#include "TestClassTable.h"

#include "desktop/PriceChartScale.h"

#include <QTest>

#include <set>
#include <string>
#include <vector>

namespace tessaro::test::price_chart_scale_test {
namespace {

using desktop::TimeLabels;

// All times are milliseconds since the epoch.
constexpr std::int64_t Minute = 60'000;
constexpr std::int64_t Hour = 60 * Minute;
constexpr std::int64_t Day = 24 * Hour;
// UTC+8; 1 December 2025, 12:00 there.
constexpr std::int64_t Offset = 8 * Hour;
constexpr std::int64_t Noon = 1764561600000;

// Joins labels with single blanks, for exact comparison and failure messages.
QString joined(const std::vector<std::string>& labels)
{
    QStringList list;
    for (const std::string& label : labels)
        list << QString::fromStdString(label);
    return list.join(QLatin1Char(' '));
}

// One history with the label style and time step its axis must get.
struct Case {
    const char* name;
    std::vector<client::PricePoint> points;
    TimeLabels timeLabels;
    std::int64_t timeStep;
    const char* priceLabels; // all of them, or "" where any distinct set does
};

std::vector<Case> cases()
{
    // Fifteen hourly points from four hours before noon to ten after, prices cycling 50, 51, 52,
    // 53, alternating sources.
    std::vector<client::PricePoint> day;
    for (int hour = 0; hour <= 14; ++hour)
        day.push_back({Noon - 4 * Hour + hour * Hour, 50.0 + hour % 4, hour % 2 ? "白菜哦" : "值值值"});
    // Eight points three days apart over three weeks, the price falling from 199 to 178.
    std::vector<client::PricePoint> weeks;
    for (int d = 0; d <= 21; d += 3)
        weeks.push_back({Noon + d * Day, 199.0 - d, "什么值得买"});
    // Label style follows the span: "a day across midnight" runs from 20:00 to 19:00 next day, 23
    // hours, so its labels carry the day.
    return {
        // Once "70 70 69 69 68", the dot on the edge.
        {"one point", {{Noon, 70, "白菜哦"}}, TimeLabels::HourMinute, 10 * Minute, "66 68 70 72 74"},
        {"within an hour",
         {{Noon, 99, "白菜哦"}, {Noon + 20 * Minute, 95, "什么值得买"}, {Noon + 50 * Minute, 89, "白菜哦"}},
         TimeLabels::HourMinute,
         10 * Minute,
         "88 90 92 94 96 98 100"},
        {"within a day", day, TimeLabels::HourMinute, 2 * Hour, ""},
        {"a day across midnight",
         {{Noon + 8 * Hour, 10, "白菜哦"}, {Noon + 31 * Hour, 9.5, "白菜哦"}},
         TimeLabels::DayHourMinute,
         6 * Hour,
         ""},
        {"across weeks", weeks, TimeLabels::MonthDay, 7 * Day, ""},
        {"equal prices",
         {{Noon, 99, "白菜哦"}, {Noon + 2 * Day, 99, "白菜哦"}, {Noon + 5 * Day, 99, "慢慢买"}},
         TimeLabels::MonthDay,
         Day,
         "90 95 100 105"},
        {"a cheap item",
         {{Noon, 0.5, "白菜哦"}, {Noon + Hour, 0.6, "白菜哦"}},
         TimeLabels::HourMinute,
         10 * Minute,
         "0.0 0.2 0.4 0.6 0.8 1.0 1.2"},
        {"an outlier far below",
         {{Noon, 0.01, "值值值"}, {Noon + Day + Hour, 120, "白菜哦"}},
         TimeLabels::MonthDay,
         Day,
         "0 50 100 150"},
        {"a year",
         {{Noon - 364 * Day, 5999, "慢慢买"}, {Noon, 4999, "慢慢买"}},
         TimeLabels::YearMonthDay,
         91 * Day,
         ""},
    };
}

class PriceChartScaleTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void everyPointLiesInsideAxesWithDistinctLabels()
    {
        for (const Case& c : cases()) {
            const char* name = c.name;
            // The scale depends only on the points and on the local clock's offset from UTC.
            const desktop::PriceChartScale scale = desktop::priceChartScale(c.points, Offset);
            const desktop::PriceScale& price = scale.price;
            const desktop::TimeScale& time = scale.time;

            const std::vector<std::string> priceLabels = desktop::priceTickLabels(price);
            const std::vector<std::string> timeLabels = desktop::timeTickLabels(time, Offset);
            QVERIFY2(price.tickCount >= 3 && price.tickCount <= 9, name);
            QVERIFY2(time.tickCount >= 3 && time.tickCount <= 11, name);
            QVERIFY2(std::set(priceLabels.begin(), priceLabels.end()).size() == priceLabels.size(),
                     qPrintable(QString::fromUtf8(name) + QStringLiteral(": ") + joined(priceLabels)));
            QVERIFY2(std::set(timeLabels.begin(), timeLabels.end()).size() == timeLabels.size(),
                     qPrintable(QString::fromUtf8(name) + QStringLiteral(": ") + joined(timeLabels)));
            // An empty priceLabels skips the exact comparison.
            if (*c.priceLabels)
                QVERIFY2(joined(priceLabels) == QString::fromUtf8(c.priceLabels),
                         qPrintable(QString::fromUtf8(name) + QStringLiteral(": ") + joined(priceLabels)));

            // Ticks evenly apart on whole steps: hours and days of the local
            // clock.
            QVERIFY2(time.labels == c.timeLabels, name);
            QVERIFY2(
                time.step == c.timeStep,
                qPrintable(QStringLiteral("%1: step %2 min").arg(QString::fromUtf8(name)).arg(time.step / Minute)));
            // Both ends are ticks, so the span is the step times the gaps, and the first tick
            // falls on a whole step of local time.
            QCOMPARE(time.max - time.min, time.step * (time.tickCount - 1));
            QCOMPARE((time.min + Offset) % time.step, std::int64_t{0});
            // The top tick is counted from firstTick, which is min itself, or zero when min lies
            // less than a step below zero.
            QVERIFY2(qFuzzyCompare(price.max - price.firstTick, price.step * (price.tickCount - 1)), name);
            QVERIFY2(price.firstTick == price.min || (price.firstTick == 0 && price.min > -price.step), name);

            // Clearance is a fraction of each axis span; every point keeps at least that much from
            // both ends.
            const double priceRoom = desktop::PointClearance * (price.max - price.min);
            const double timeRoom = desktop::PointClearance * static_cast<double>(time.max - time.min);
            for (const client::PricePoint& point : c.points) {
                QVERIFY2(point.price - price.min >= priceRoom && price.max - point.price >= priceRoom, name);
                QVERIFY2(static_cast<double>(point.time - time.min) >= timeRoom
                             && static_cast<double>(time.max - point.time) >= timeRoom,
                         name);
            }
            // Prices are above zero: the axis goes below it only for a
            // point that would otherwise sit on its edge, with no tick there.
            QVERIFY2(price.min >= 0 || c.points.front().price < priceRoom, name);
            QVERIFY2(price.firstTick >= 0, name);
        }
    }

    void timeLabelsReadOnTheLocalClock()
    {
        // One point at local noon gets nine ticks ten minutes apart, 11:20 to 12:40, noon in the
        // middle.
        const desktop::PriceChartScale scale =
            desktop::priceChartScale(std::vector<client::PricePoint>{{Noon, 70, "白菜哦"}}, Offset);
        QCOMPARE(joined(desktop::timeTickLabels(scale.time, Offset)),
                 QStringLiteral("11:20 11:30 11:40 11:50 12:00 12:10 12:20 12:30 12:40"));
        // Starts at local midnight of 1 December: three ticks a day apart, labelled month-day.
        const desktop::TimeScale days{Noon - 12 * Hour, Noon + 36 * Hour, Day, 3, TimeLabels::MonthDay};
        QCOMPARE(joined(desktop::timeTickLabels(days, Offset)), QStringLiteral("12-01 12-02 12-03"));
    }
};

// Registers the class by name while this file's globals are initialised.
[[maybe_unused]] const bool registered = addTestClass("PriceChartScale", &widgetsTestMain<PriceChartScaleTest>);

} // namespace
} // namespace tessaro::test::price_chart_scale_test

#include "PriceChartScaleTest.moc"
