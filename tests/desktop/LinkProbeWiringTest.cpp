// The main window's hidden browser: nothing of Qt WebEngine exists after
// the start, the test button sends the browser to the test link, and
// stopping a search abandons a resolution under way.
#include "TestClassTable.h"

#include "controls/MainWindowControls.h"
#include "desktop/MainWindow.h"
#include "probe/LinkProbe.h"
#include "search/SearchController.h"

#include "support/LoopbackServer.h"
#include "support/desktop/StartedWindow.h"
#include "support/desktop/WebEngineProcesses.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace tessaro::test::link_probe_wiring_test {
namespace {

using desktop::MainWindow;

QString q(const std::string& text)
{
    return QString::fromStdString(text);
}

class LinkProbeWiringTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<test::LoopbackServer> server_;
    std::unique_ptr<MainWindow> window_;

private Q_SLOTS:
    void initTestCase()
    {
        server_ = std::make_unique<test::LoopbackServer>();
        QVERIFY(server_->running());
        server_->reply("/test", 200, "<html><body><script>location.href = '/hop';</script></body></html>");
        server_->reply("/hop", 200, "<html><body>still here</body></html>");

        const std::filesystem::path home = test::freshWindowHome("tessaro-probe-window");
        std::ofstream(home / "Settings.ini")
            << "[Settings]\nProbeTestLink=" << server_->url("/test")
            << "\nShopDomainStems=127.0.0.1:" << server_->port() << "/shop\nProbeTimeLimit=20000\n";
        window_ = test::startWindow();
    }

    void cleanupTestCase()
    {
        window_.reset();
        server_.reset();
    }

    // Runs first: the start made the probe but none of its web engine.
    void startMakesNoWebEngine()
    {
        QVERIFY(window_->linkProbe());
        QVERIFY(!window_->linkProbe()->hasBrowser());
        auto* host = qobject_cast<QWidget*>(window_->control(controls::LinkTargetWebBrowser));
        QVERIFY(host);
        QCOMPARE(host->size(), QSize(248, 480));
        QVERIFY(host->children().isEmpty());
        for (QWidget* widget : QApplication::allWidgets())
            QVERIFY(!qobject_cast<QWebEngineView*>(widget));
        QVERIFY(window_->findChildren<QWebEnginePage*>().isEmpty());
        QTest::qWait(200);
        QCOMPARE(test::webEngineProcesses(), 0);
    }

    // The button only starts the navigation; the browser is made then, in
    // its placeholder, and follows the test link on its own.
    void testButtonNavigatesToTheTestLink()
    {
        auto* button = qobject_cast<QPushButton*>(window_->control(controls::TestLinkButton));
        QVERIFY(button);
        QCOMPARE(button->text(), QStringLiteral("测试链接"));
        button->click();
        probe::LinkProbe* probe = window_->linkProbe();
        QVERIFY(probe->hasBrowser());
        QVERIFY(probe->view());
        QCOMPARE(probe->view()->parentWidget(), window_->control(controls::LinkTargetWebBrowser));
        QTRY_COMPARE_WITH_TIMEOUT(q(probe->lastAddress()), q(server_->url("/hop")), 20000);
        // What the start-up check looks for does show once the engine runs.
        QVERIFY(test::webEngineProcesses() > 0);
    }

    // The stop command sends the probe to the empty address: a resolution
    // waiting on the UI thread gives up with empty text.
    void stoppingASearchAbandonsAResolution()
    {
        probe::LinkProbe* probe = window_->linkProbe();
        QTimer::singleShot(500, window_.get(), [this] { window_->searchController()->stopSearch(); });
        QElapsedTimer timer;
        timer.start();
        QCOMPARE(q(probe->resolve(server_->url("/hop"), {})), QString());
        QVERIFY(timer.elapsed() < 10000);
        QCOMPARE(q(probe->lastAddress()), q(server_->url("/hop")));
    }
};

[[maybe_unused]] const bool registered = addTestClass("LinkProbeWiring", &widgetsTestMain<LinkProbeWiringTest>);

} // namespace
} // namespace tessaro::test::link_probe_wiring_test

#include "LinkProbeWiringTest.moc"
