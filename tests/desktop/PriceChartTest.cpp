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
#include <QTest>
#include <QXYSeries>

#include <filesystem>
#include <fstream>
#include <memory>

namespace tessaro::test::price_chart_test {
namespace {

using desktop::MainWindow;

// 1 and 3 December 2026, 12:00 in the tests' time zone.
constexpr std::int64_t December1 = 1764561600000;
constexpr std::int64_t December3 = December1 + 2 * 24 * 60 * 60 * 1000;

client::PriceHistory twoSites()
{
    return {"jd:100",
            {{December1, 99, "白菜哦"}, {December1 + 3600000, 95, "什么值得买"}, {December3, 89, "白菜哦"}},
            89.0};
}

class PriceChartTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void theChartHasALinePerSiteAndMarksTheLowestPoint()
    {
        desktop::PriceChartDialog dialog(twoSites(), "显卡 4090", nullptr);
        QCOMPARE(dialog.objectName(), QStringLiteral("价格走势"));
        const QList<QAbstractSeries*> series = dialog.chart()->series();
        QCOMPARE(series.size(), 3);
        QStringList names;
        for (const QAbstractSeries* s : series)
            names << s->name();
        // In the order the sites first show up.
        QCOMPARE(names, (QStringList{QStringLiteral("白菜哦"), QStringLiteral("什么值得买"),
                                     QStringLiteral("最低 ¥89（12月3日，白菜哦）")}));
        const auto* baicaio = qobject_cast<const QXYSeries*>(series[0]);
        QVERIFY(baicaio);
        QCOMPARE(baicaio->count(), 2);
        const auto* lowest = qobject_cast<const QXYSeries*>(series[2]);
        QCOMPARE(lowest->at(0), QPointF(static_cast<qreal>(December3), 89));
        QCOMPARE(desktop::PriceChartDialog::lowestCaption({December1, 19.9, "慢慢买"}),
                 QStringLiteral("最低 ¥19.90（12月1日，慢慢买）"));
    }

    void theCardMenuAsksTheServiceForTheCardsItem()
    {
        test::ServiceFake service;
        QVERIFY(service.running());
        const std::filesystem::path home = test::freshWindowHome("tessaro-price-chart");
        std::ofstream(home / "Settings.ini")
            << "[Settings]\nServiceHost=" << service.baseUrl() << "\nBackupHost=http://127.0.0.1:1\n";
        std::unique_ptr<MainWindow> window = test::startWindow();
        QVERIFY(window);

        // Beside the cards: nothing to ask for.
        window->messageBoxes().setNextAnswer(controls::MessageBoxAnswer::Ok);
        window->showPriceHistory(-1);
        QCOMPARE(window->messageBoxes().shown().back().text, std::string("请在一张卡片上点右键，再选价格走势。"));

        search::ResultTable& table = window->resultTable();
        search::ResultRow row{};
        row[search::ResultColumn::Title] = "显卡 4090";
        row[search::ResultColumn::DealLink] = "https://deal.test/1";
        row[search::ResultColumn::DirectLink] = "https://item.jd.com/100.html";
        QVERIFY(table.appendRow(row, table.currentGeneration()));

        window->messageBoxes().setNextAnswer(controls::MessageBoxAnswer::Ok);
        window->showPriceHistory(1);
        QCOMPARE(window->messageBoxes().shown().back().text, std::string("还没有这件商品的价格记录。"));
        QCOMPARE(service.historyLinks(), std::vector<std::string>{"https://item.jd.com/100.html"});

        service.setHistoryReply(R"({"item":"jd:100","points":[{"time":1764561600000,"price":99,"site":"白菜哦"},)"
                                R"({"time":1764734400000,"price":89,"site":"白菜哦"}],"lowest90":89})");
        window->showPriceHistory(1);
        auto* chart = window->findChild<desktop::PriceChartDialog*>(QStringLiteral("价格走势"));
        QVERIFY(chart);
        QVERIFY(chart->isVisible());
        QCOMPARE(chart->windowTitle(), QStringLiteral("价格走势 - 显卡 4090"));
        QCOMPARE(chart->chart()->series().size(), 2);
        chart->close();
    }
};

[[maybe_unused]] const bool registered = addTestClass("PriceChart", &widgetsTestMain<PriceChartTest>);

} // namespace
} // namespace tessaro::test::price_chart_test

#include "PriceChartTest.moc"
