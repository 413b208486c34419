// The tray: the 1000 ms rule of left clicks, the way back from the tray,
// minimising into it, the start in it, and a desktop without one.
#include "TestClassTable.h"

#include "desktop/MainWindow.h"
#include "desktop/TrayController.h"

#include "support/desktop/StartedWindow.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QWidget>

#include <memory>
#include <vector>

Q_DECLARE_METATYPE(std::vector<qint64>)
Q_DECLARE_METATYPE(std::vector<bool>)

namespace tessaro::test::tray_test {
namespace {

using desktop::MainWindow;
using desktop::TrayController;

// The clock the tray reads; the test sets the time of each click.
struct FakeClock {
    std::int64_t now = 0;
    TrayController::Clock clock()
    {
        return [this] { return now; };
    }
};

void useFreshHome()
{
    test::freshWindowHome("tessaro-tray");
}

std::unique_ptr<MainWindow> startWindow(std::int64_t uptime, bool trayAvailable, bool autostart = false)
{
    MainWindow::Options options;
    options.uptime = [uptime] { return uptime; };
    options.trayAvailable = trayAvailable;
    options.autostart = autostart;
    return test::startWindow(std::move(options));
}

class TrayTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void leftClicksWithinOneSecondAreIgnored_data();
    void leftClicksWithinOneSecondAreIgnored();
    void otherClicksDoNothing();
    void clickBringsTheWindowBackCentredAndRestored();
    void minimisingHidesIntoTheTray();
    void startWithTheSystemWaitsInTheTray_data();
    void startWithTheSystemWaitsInTheTray();
    void withoutATrayNothingHides();
};

void TrayTest::leftClicksWithinOneSecondAreIgnored_data()
{
    QTest::addColumn<std::vector<qint64>>("clicks");
    QTest::addColumn<std::vector<bool>>("shownAfter");

    // The window starts shown; each entry is the time of a left click and
    // whether the window is shown after it.
    QTest::newRow("one click hides") << std::vector<qint64>{5000} << std::vector<bool>{false};
    QTest::newRow("second click 500 ms later is ignored")
        << std::vector<qint64>{5000, 5500} << std::vector<bool>{false, false};
    QTest::newRow("a click 1000 ms later acts") << std::vector<qint64>{5000, 6000} << std::vector<bool>{false, true};
    QTest::newRow("999 ms is too soon") << std::vector<qint64>{5000, 5999} << std::vector<bool>{false, false};
    // An ignored click still counts as the last click.
    QTest::newRow("ignored click restarts the second")
        << std::vector<qint64>{5000, 5900, 6800, 7800} << std::vector<bool>{false, false, false, true};
}

void TrayTest::leftClicksWithinOneSecondAreIgnored()
{
    QFETCH(std::vector<qint64>, clicks);
    QFETCH(std::vector<bool>, shownAfter);

    QWidget window;
    window.show();
    FakeClock time;
    TrayController tray(window, QIcon(), time.clock(), true);
    for (std::size_t i = 0; i < clicks.size(); ++i) {
        time.now = clicks[i];
        tray.handleActivation(QSystemTrayIcon::Trigger);
        QCOMPARE(!window.isHidden(), static_cast<bool>(shownAfter[i]));
    }
}

void TrayTest::otherClicksDoNothing()
{
    QWidget window;
    window.show();
    FakeClock time;
    TrayController tray(window, QIcon(), time.clock(), true);
    for (auto reason : {QSystemTrayIcon::DoubleClick, QSystemTrayIcon::Context, QSystemTrayIcon::MiddleClick}) {
        time.now += 5000;
        tray.handleActivation(reason);
        QVERIFY(window.isVisible());
    }
    // They do not count as the last left click either.
    time.now += 10;
    tray.handleActivation(QSystemTrayIcon::Trigger);
    QVERIFY(window.isHidden());
}

void TrayTest::clickBringsTheWindowBackCentredAndRestored()
{
    QWidget window;
    window.resize(400, 300);
    window.move(0, 0);
    window.showMaximized();
    window.hide();
    FakeClock time{5000};
    TrayController tray(window, QIcon(), time.clock(), true);
    tray.handleActivation(QSystemTrayIcon::Trigger);

    QVERIFY(window.isVisible());
    QVERIFY(!window.isMaximized());
    QVERIFY(!window.isMinimized());
    const QRect screen = window.screen()->availableGeometry();
    QCOMPARE(window.frameGeometry().center(), screen.center());
}

void TrayTest::minimisingHidesIntoTheTray()
{
    useFreshHome();
    auto window = startWindow(3'600'000, true);
    QVERIFY(window->isVisible());
    window->showMinimized();
    QTRY_VERIFY(window->isHidden());

    // The tray click brings it back, no longer minimised. The window's
    // clock is the uptime, far beyond the last click (none yet).
    window->tray()->handleActivation(QSystemTrayIcon::Trigger);
    QVERIFY(window->isVisible());
    QVERIFY(!window->isMinimized());
}

void TrayTest::startWithTheSystemWaitsInTheTray_data()
{
    QTest::addColumn<qint64>("uptime");
    QTest::addColumn<bool>("autostart");
    QTest::addColumn<bool>("waits");

    QTest::newRow("5999 ms after the system") << qint64{5999} << false << true;
    QTest::newRow("6000 ms after the system") << qint64{6000} << false << false;
    QTest::newRow("started by autostart later") << qint64{3'600'000} << true << true;
    QTest::newRow("started by the user") << qint64{3'600'000} << false << false;
}

void TrayTest::startWithTheSystemWaitsInTheTray()
{
    QFETCH(qint64, uptime);
    QFETCH(bool, autostart);
    QFETCH(bool, waits);

    useFreshHome();
    auto window = startWindow(uptime, true, autostart);
    QCOMPARE(window->waitsInTray(), waits);
    QCOMPARE(window->isHidden(), waits);
    QVERIFY(window->tray()->iconShown());
    QCOMPARE(window->tray()->toolTip(), QStringLiteral("Pellandre"));

    // Closing takes the icon out of the tray.
    window->close();
    QVERIFY(!window->tray()->iconShown());
}

void TrayTest::withoutATrayNothingHides()
{
    useFreshHome();
    // Even a start with the system shows the window: nothing could bring it
    // back from a tray that does not exist.
    auto window = startWindow(3000, false, true);
    QVERIFY(!window->waitsInTray());
    QVERIFY(window->isVisible());
    QVERIFY(!window->tray()->iconShown());

    window->tray()->handleActivation(QSystemTrayIcon::Trigger);
    QVERIFY(window->isVisible());

    window->showMinimized();
    QTest::qWait(50);
    QVERIFY(!window->isHidden());
}

[[maybe_unused]] const bool registered = addTestClass("Tray", &widgetsTestMain<TrayTest>);

} // namespace
} // namespace tessaro::test::tray_test

#include "TrayTest.moc"
