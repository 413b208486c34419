// The main window on screens of several sizes: on one too low for its
// design every control of the shown width stays inside the window, the card
// area gives up the difference, and the window lies on the screen's free
// area; on a large one nothing moves.
#include "TestClassTable.h"

#include "controls/ControlState.h"
#include "controls/MainWindowControls.h"
#include "desktop/MainWindow.h"
#include "desktop/WindowFit.h"

#include "support/desktop/StartedWindow.h"

#include <QScrollBar>
#include <QTest>
#include <QWidget>

namespace tessaro::test::window_fit_test {
namespace {

using desktop::MainWindow;
using desktop::WindowFit;

QString q(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

class WindowFitTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void everyControlStaysOnTheScreen_data()
    {
        QTest::addColumn<QRect>("area");
        QTest::addColumn<int>("clientHeight");
        // A laptop's 1366 × 768 with a panel of 40 pixels at the bottom.
        QTest::newRow("1366x768 with a panel") << QRect(0, 0, 1366, 728) << 688;
        QTest::newRow("1366x768 with a top panel") << QRect(0, 28, 1366, 740) << 700;
        QTest::newRow("1366x768 bare") << QRect(0, 0, 1366, 768) << 728;
        // Lower than any real screen: the card area keeps a card.
        QTest::newRow("tiny") << QRect(0, 0, 1024, 300) << controls::ClientHeight - 560 + WindowFit::MinCardAreaHeight;
        QTest::newRow("1920x1080") << QRect(0, 0, 1920, 1040) << controls::ClientHeight;
    }

    void everyControlStaysOnTheScreen()
    {
        QFETCH(QRect, area);
        QFETCH(int, clientHeight);
        test::freshWindowHome("tessaro-fit");
        MainWindow::Options options;
        options.screenArea = [area] { return area; };
        test::StartedWindow started(std::move(options));
        QWidget& window = *started.window;
        QCOMPARE(window.size(), QSize(controls::ShownWidth, clientHeight));
        QCOMPARE(window.minimumSize(), window.maximumSize());
        if (clientHeight < controls::ClientHeight) {
            // With room for a title bar above.
            QVERIFY(window.y() >= area.y());
            QVERIFY(window.y() + clientHeight + WindowFit::FrameAllowance <= area.bottom() + 1
                    || clientHeight == controls::ClientHeight - 560 + WindowFit::MinCardAreaHeight);
            QVERIFY(window.x() >= area.x() && window.x() + window.width() <= area.right() + 1);
        }

        // Every control of the shown width lies inside the window, the
        // monitor editor's, 开始监控 and the status bar's included.
        const int loss = controls::ClientHeight - clientHeight;
        for (const controls::DesignedControl& designed : controls::mainWindowControls()) {
            if (!designed.parent.empty() || designed.kind == controls::ControlKind::Timer || designed.left < 0
                || designed.left >= controls::ShownWidth)
                continue;
            const auto* widget = window.findChild<QWidget*>(q(designed.name));
            QVERIFY2(widget, designed.name.c_str());
            QVERIFY2(window.rect().contains(widget->geometry()), designed.name.c_str());
            if (designed.top >= 600)
                QCOMPARE(widget->y(), designed.top - loss);
        }
        const auto* status = window.findChild<QWidget*>(q(controls::MainStatusBar));
        QCOMPARE(status->geometry().bottom(), clientHeight - 1);

        // The card area gave up the difference: its scroll bar ends above
        // the monitor editor, which starts where the cards end.
        const auto* bar = window.findChild<QScrollBar*>(q(controls::CardScrollBar));
        QCOMPARE(bar->height(), 550 - loss);
        const auto* words = window.findChild<QWidget*>(q(controls::MonitorWordsBox));
        QVERIFY(bar->geometry().bottom() < words->y());
        // The subscription picture over the cards stays over them where
        // they are high enough to hold it.
        const auto* qrPicture = window.findChild<QWidget*>(q(controls::WxPusherQrPicture));
        if (560 - loss >= qrPicture->height())
            QVERIFY(qrPicture->geometry().bottom() < words->y());
    }
};

[[maybe_unused]] const bool registered = addTestClass("WindowFit", &widgetsTestMain<WindowFitTest>);

} // namespace
} // namespace tessaro::test::window_fit_test

#include "WindowFitTest.moc"
