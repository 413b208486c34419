/*
 * Exercises the price chart dialog and the main window's path to it. One group of checks builds
 * the dialog straight from a `PriceHistory` and looks at its chart. It expects one line series per
 * site plus scatter markers in matching colours, a hover tooltip, and a last marker with a caption
 * for the lowest price. It also checks that every marker lies inside the plot area and that the
 * time axis format follows the span of the data. The last test drives
 * `MainWindow::showPriceHistory` against a `ServiceFake`: a message box for a click off the cards
 * or for a history with no points, then an open chart that keeps asking the service on its refresh
 * timer.
 */
#include "TestClassTable.h"

#include "controls/MainWindowControls.h"
#include "desktop/MainWindow.h"
#include "desktop/MessageBoxes.h"
#include "desktop/PriceChartDialog.h"
#include "search/ResultColumn.h"
#include "search/ResultTable.h"
#include "support/ServiceFake.h"
#include "support/desktop/StartedWindow.h"

#include <QAbstractSeries>
#include <QChart>
#include <QDateTime>
#include <QDateTimeAxis>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QScatterSeries>
#include <QTest>
#include <QToolTip>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>

// Registering `PriceHistory` as a metatype is what lets it serve as a `QTest` data column, fetched
// with `QFETCH` in the data-driven test.
Q_DECLARE_METATYPE(tessaro::client::PriceHistory)

namespace tessaro::test::price_chart_test {
namespace {

using desktop::MainWindow;

// 1 and 3 December 2025, 12:00 in the tests' time zone.
constexpr std::int64_t December1 = 1764561600000;
// Two days in milliseconds is 2*24*60*60*1000 = 172,800,000, so December3 is 1764734400000, the
// same time the service replies carry in the last test.
constexpr std::int64_t December3 = December1 + 2 * 24 * 60 * 60 * 1000;

// Three points from two sites, with the first site seen first: 99 at December1 and 89 at
// December3. The second site's 95 comes one hour (3,600,000 ms) after December1. The last field,
// 89.0, is the lowest price, matching the December3 point.
client::PriceHistory twoSites()
{
    return {"jd:100",
            {{December1, 99, "白菜哦"}, {December1 + 3600000, 95, "什么值得买"}, {December3, 89, "白菜哦"}},
            89.0};
}

// Keeps only the chart's series of the wanted type, in the chart's own order. The tests index by
// that order, for example taking the lowest-price marker as the last scatter series.
template <typename Series>
QList<Series*> seriesOf(const desktop::PriceChartDialog& dialog)
{
    QList<Series*> found;
    for (QAbstractSeries* series : dialog.chart()->series())
        if (auto* wanted = qobject_cast<Series*>(series))
            found << wanted;
    return found;
}

class PriceChartTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Expects two lines, since two sites, and three scatter series: one per site plus the
    // lowest-price marker. The first site's line holds two points, its markers sit on the same
    // points in the same colour, and its legend entry is hidden so the site is named once.
    void theChartHasALinePerSiteAndMarksTheLowestPoint()
    {
        desktop::PriceChartDialog dialog(twoSites(), "显卡 4090", nullptr);
        QCOMPARE(dialog.objectName(), QStringLiteral("价格走势"));
        // In the order the sites first show up; a marker on every price in
        // the line's colour, named in the legend once.
        const QList<QLineSeries*> lines = seriesOf<QLineSeries>(dialog);
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines[0]->name(), QStringLiteral("白菜哦"));
        QCOMPARE(lines[1]->name(), QStringLiteral("什么值得买"));
        QCOMPARE(lines[0]->count(), 2);
        const QList<QScatterSeries*> marks = seriesOf<QScatterSeries>(dialog);
        QCOMPARE(marks.size(), 3);
        QCOMPARE(marks[0]->points(), lines[0]->points());
        QCOMPARE(marks[0]->color(), lines[0]->color());
        QVERIFY(!dialog.chart()->legend()->markers(marks[0]).front()->isVisible());
        // A marker under the pointer tells its price, time and site.
        Q_EMIT marks[1]->hovered(marks[1]->at(0), true);
        // The time reads 13:00 because the second site's point is one hour after the 12:00 of
        // December1. The hover signal is emitted by hand, so no real mouse is needed.
        QCOMPARE(QToolTip::text(), QStringLiteral("¥95  12月1日 13:00  什么值得买"));
        QCOMPARE(marks[2]->name(), QStringLiteral("最低 ¥89（12月3日，白菜哦）"));
        QCOMPARE(marks[2]->points(), (QList<QPointF>{QPointF(static_cast<qreal>(December3), 89)}));
        // `lowestCaption` is static. Going by the expected strings, a whole price such as 89 shows
        // with no decimals, while 19.9 shows with two.
        QCOMPARE(desktop::PriceChartDialog::lowestCaption({December1, 19.9, "慢慢买"}),
                 QStringLiteral("最低 ¥19.90（12月1日，慢慢买）"));
    }

    // Four rows. The forty-point row spaces points 15 minutes apart, so the last (i = 39) falls
    // 585 minutes after 12:00, at 21:45 the same day. Its prices run 60 + (i*7)%11, so from 60 to
    // 70. The outlier row puts 0.01 beside 99, to check that the tiny price's marker still fits
    // inside the plot.
    void everyPointShowsWholeInsideThePlotArea_data()
    {
        QTest::addColumn<client::PriceHistory>("history");
        QTest::addColumn<bool>("oneDay");
        QTest::newRow("one point") << client::PriceHistory{"jd:1", {{December1, 70, "白菜哦"}}, 70.0} << true;
        client::PriceHistory day{"jd:2", {}, std::nullopt};
        for (int i = 0; i < 40; ++i)
            day.points.push_back({December1 + i * 15 * 60'000, 60.0 + (i * 7) % 11, i % 3 ? "白菜哦" : "慢慢买"});
        QTest::newRow("forty on one day") << day << true;
        QTest::newRow("across days") << twoSites() << false;
        QTest::newRow("an outlier")
            << client::PriceHistory{"jd:3", {{December1, 0.01, "值值值"}, {December3, 99, "白菜哦"}}, 0.01} << false;
    }

    // The dialog is shown and the test waits for a non-empty plot area, because the plot rectangle
    // exists only after layout. Each marker is mapped to pixels and grown to its marker size, then
    // must lie wholly inside the plot.
    void everyPointShowsWholeInsideThePlotArea()
    {
        QFETCH(client::PriceHistory, history);
        QFETCH(bool, oneDay);
        desktop::PriceChartDialog dialog(history, "显卡 4090", nullptr);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QChart& chart = *dialog.chart();
        QTRY_VERIFY(!chart.plotArea().isEmpty());
        const QRectF plot = chart.plotArea();
        // The bounds start inverted, so the first point's x replaces both through `min` and `max`.
        double left = plot.right();
        double right = plot.left();
        for (QScatterSeries* series : seriesOf<QScatterSeries>(dialog)) {
            const qreal half = series->markerSize() / 2;
            for (const QPointF& point : series->points()) {
                const QPointF at = chart.mapToPosition(point, series);
                const QRectF marker(at.x() - half, at.y() - half, 2 * half, 2 * half);
                QVERIFY2(plot.contains(marker),
                         qPrintable(QStringLiteral("%1 at %2,%3 outside %4,%5 %6x%7")
                                        .arg(point.y())
                                        .arg(at.x())
                                        .arg(at.y())
                                        .arg(plot.x())
                                        .arg(plot.y())
                                        .arg(plot.width())
                                        .arg(plot.height())));
                left = std::min(left, at.x());
                right = std::max(right, at.x());
            }
        }
        // Points spread over the chart, not crammed at one edge.
        if (history.points.size() > 1)
            QVERIFY(right - left > plot.width() / 2);
        // Takes the first horizontal axis as a `QDateTimeAxis`. Histories within one day label
        // hours as HH:mm, and longer spans label dates as MM-dd.
        auto* time = qobject_cast<QDateTimeAxis*>(chart.axes(Qt::Horizontal).front());
        QCOMPARE(time->format(), oneDay ? QStringLiteral("HH:mm") : QStringLiteral("MM-dd"));
    }

    void theCardMenuAsksTheServiceForTheCardsItem()
    {
        test::ServiceFake service;
        QVERIFY(service.running());
        const std::filesystem::path home = test::freshWindowHome("tessaro-price-chart");
        std::ofstream(home / "Settings.ini")
            << "[Settings]\nServiceHost=" << service.baseUrl() << "\nBackupHost=http://127.0.0.1:1\n";
        MainWindow::Options options;
        // A 50 ms refresh lets the open chart ask again well within the `QTRY` timeout further
        // down.
        options.priceChartRefresh = std::chrono::milliseconds(50);
        std::unique_ptr<MainWindow> window = test::startWindow(std::move(options));
        QVERIFY(window);

        // Beside the cards: nothing to ask for.
        window->messageBoxes().setNextAnswer(controls::MessageBoxAnswer::Ok);
        // An index of -1 means the pointer was beside the cards. The answer is preset to Ok, so
        // the box returns at once.
        window->showPriceHistory(-1);
        QCOMPARE(window->messageBoxes().shown().back().text, std::string("请在一张卡片上点右键，再选价格走势。"));

        search::ResultTable& table = window->resultTable();
        search::ResultRow row{};
        row[search::ResultColumn::Title] = "显卡 4090";
        row[search::ResultColumn::DealLink] = "https://deal.test/1";
        row[search::ResultColumn::DirectLink] = "https://item.jd.com/100.html";
        // The test then uses index 1 for this appended row when asking for its price history.
        QVERIFY(table.appendRow(row, table.currentGeneration()));

        window->messageBoxes().setNextAnswer(controls::MessageBoxAnswer::Ok);
        window->showPriceHistory(1);
        QCOMPARE(window->messageBoxes().shown().back().text, std::string("还没有这件商品的价格记录。"));
        // The service is asked with the row's direct link, not its deal link. Its reply has no
        // points yet, which brings the "no record" box.
        QCOMPARE(service.historyLinks(), std::vector<std::string>{"https://item.jd.com/100.html"});

        service.setHistoryReply(R"({"item":"jd:100","points":[{"time":1764561600000,"price":99,"site":"白菜哦"},)"
                                R"({"time":1764734400000,"price":89,"site":"白菜哦"}],"lowest90":89})");
        window->showPriceHistory(1);
        // The chart is found among the window's children by its object name, which the first test
        // checked.
        auto* chart = window->findChild<desktop::PriceChartDialog*>(QStringLiteral("价格走势"));
        QVERIFY(chart);
        QVERIFY(chart->isVisible());
        QCOMPARE(chart->windowTitle(), QStringLiteral("价格走势 - 显卡 4090"));
        QCOMPARE(seriesOf<QLineSeries>(*chart).front()->count(), 2);

        // While it is open the chart asks again and draws what is new.
        service.setHistoryReply(R"({"item":"jd:100","points":[{"time":1764561600000,"price":99,"site":"白菜哦"},)"
                                R"({"time":1764734400000,"price":89,"site":"白菜哦"},)"
                                R"({"time":1764741600000,"price":79,"site":"慢慢买"}],"lowest90":79})");
        // Waits for a refresh to pick up the new reply. The third point adds a point but no line,
        // so there are still two lines. Its 79 becomes the new lowest-price caption.
        QTRY_COMPARE(chart->history().points.size(), std::size_t{3});
        QCOMPARE(seriesOf<QLineSeries>(*chart).size(), 2);
        QCOMPARE(seriesOf<QScatterSeries>(*chart).back()->name(), QStringLiteral("最低 ¥79（12月3日，慢慢买）"));
        // There are at least three asks: the one with no record, the one that opened the chart,
        // and at least one refresh.
        QVERIFY(service.historyLinks().size() >= 3);
        QCOMPARE(service.historyLinks().back(), std::string("https://item.jd.com/100.html"));
        chart->close();
    }
};

// `registered` exists only for its initializer, which files the class under "PriceChart" with the
// test table during static initialisation.
[[maybe_unused]] const bool registered = addTestClass("PriceChart", &widgetsTestMain<PriceChartTest>);

} // namespace
} // namespace tessaro::test::price_chart_test

#include "PriceChartTest.moc"
