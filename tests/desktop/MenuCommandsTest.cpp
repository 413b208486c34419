// The popup menus of the window and the small commands behind them: their
// items in order, which click opens which, start with the system, help and
// feedback as the user meets them.
#include "TestClassTable.h"

#include "platform/Autostart.h"
#include "controls/MainWindowControls.h"
#include "desktop/DesktopUiDispatcher.h"
#include "desktop/MainWindow.h"
#include "desktop/MessageBoxes.h"
#include "desktop/cards/ResultPresenter.h"

#include "support/LoopbackServer.h"
#include "support/desktop/StartedWindow.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QTest>
#include <QTreeWidget>

#include <fstream>
#include <memory>
#include <sstream>

namespace tessaro::test::menu_commands_test {
namespace {

using desktop::MainWindow;

// Builds a QString from a pointer and an explicit length, so the text need not end in a null, and
// the Chinese captions here compare as Qt strings.
QString q(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Lists the menu's captions in order; any separator or sub-menu turns the whole result into one
// marker entry, so comparing against a flat caption list then fails and shows that marker.
QStringList itemsOf(const QMenu& menu)
{
    QStringList items;
    for (const QAction* action : menu.actions()) {
        // No separators and no sub-menus.
        if (action->isSeparator() || action->menu())
            return {QStringLiteral("<separator or sub-menu>")};
        items << action->text();
    }
    return items;
}

// Finds the first action whose caption matches exactly, trailing blanks included, so "帮助" and "帮助
// " pick items of different menus; returns nullptr when none matches.
QAction* item(const QMenu& menu, std::string_view text)
{
    for (QAction* action : menu.actions()) {
        if (action->text() == q(text))
            return action;
    }
    return nullptr;
}

// Reads the whole file as bytes; a file that cannot be opened yields an empty string, so a search
// in it finds nothing.
std::string readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class MenuCommandsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs before each test: a loopback server takes the feedback requests, both service hosts
    // point at port 1 on loopback so update checks reach nothing, and the help address is fixed so
    // opened links can be compared.
    void init()
    {
        feedback = std::make_unique<test::LoopbackServer>();
        QVERIFY(feedback->running());
        const std::filesystem::path home = test::freshWindowHome("tessaro-menus");
        std::ofstream(home / "Settings.ini")
            << "[Settings]\nServiceHost=http://127.0.0.1:1\nBackupHost=http://127.0.0.1:1\n"
            << "HelpDocumentAddress=https://help.example.com/tessaro\nFeedbackHost=" << feedback->baseUrl() << "\n";
        // Both autostart folders lie under the fresh home, so the start-with-the-system test
        // writes and removes entries only there.
        places = platform::AutostartPlaces{home / "config" / "autostart", home / "etc-xdg-autostart"};
        MainWindow::Options options;
        options.autostartProgram = "/usr/bin/tessaro";
        options.autostartPlaces = places;
        options.processorId = "BFEBFBFF-000906EA-00000000-00000000";
        window = test::startWindow(std::move(options));
        // Addresses are recorded instead of opened; the list is cleared before the opener is
        // installed so each test sees only its own.
        opened.clear();
        window->dispatcher().setAddressOpener([this](const QUrl& url) { opened << url.toString(); });
    }

    // The window goes before the feedback server it may still address.
    void cleanup()
    {
        window.reset();
        feedback.reset();
    }

    void rightPressOnTheCardAreaOpensItsMenu()
    {
        QMenu* menu = window->presenter()->cardAreaMenu();
        QCOMPARE(menu->objectName(), q("列表框右键"));
        // The trailing blanks belong to two captions.
        QCOMPARE(itemsOf(*menu),
                 (QStringList{q("设置开机启动 "), q("检查更新"), q("反馈建议"), q("帮助 "), q("价格走势")}));

        // A left press must leave the menu shut; the right press pops it up, and the check retries
        // because the popup may show after the press returns.
        auto* cardArea = window->findChild<QWidget*>(q(controls::CardArea));
        QVERIFY(cardArea);
        QTest::mousePress(cardArea, Qt::LeftButton, {}, QPoint(20, 20));
        QVERIFY(!menu->isVisible());
        QTest::mousePress(cardArea, Qt::RightButton, {}, QPoint(20, 20));
        QTRY_VERIFY(menu->isVisible());
        menu->close();
    }

    void rightClickOnTheMonitorListOpensItsMenu()
    {
        QMenu* menu = window->monitorListMenu();
        QCOMPARE(itemsOf(*menu),
                 (QStringList{q("上传云端"), q("复制单条"), q("复制全部"), q("粘贴"), q("删除"), q("设置开机启动"),
                              q("检查更新"), q("反馈建议"), q("帮助"), q("试一试")}));
        auto* list = window->findChild<QTreeWidget*>(q(controls::MonitorReportList));
        QVERIFY(list);
        const QPoint at(10, 10);
        // A mouse-made context menu event goes to the viewport, where item views take their
        // clicks; the card area's menu must stay shut, so each area opens only its own menu.
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, list->viewport()->mapToGlobal(at));
        QApplication::sendEvent(list->viewport(), &event);
        QTRY_VERIFY(menu->isVisible());
        QVERIFY(!window->presenter()->cardAreaMenu()->isVisible());
        menu->close();
    }

    void helpItemsAndTheQuestionMarkOpenTheHelpDocument()
    {
        // Four actions yield three opened addresses: one per menu item, and only one between the
        // right and the left click on the question mark; none of them shows a box.
        item(*window->presenter()->cardAreaMenu(), "帮助 ")->trigger();
        item(*window->monitorListMenu(), "帮助")->trigger();
        auto* mark = window->findChild<QLabel*>(q(controls::PushKeyHelpLabel));
        QVERIFY(mark);
        QTest::mouseClick(mark, Qt::RightButton);
        QTest::mouseClick(mark, Qt::LeftButton);
        const QString help = QStringLiteral("https://help.example.com/tessaro");
        QCOMPARE(opened, (QStringList{help, help, help}));
        QVERIFY(window->messageBoxes().shown().empty());
    }

    // Runs the next test once per row; the "menu" value chooses whose item is triggered.
    void startWithTheSystemFromBothMenus_data()
    {
        QTest::addColumn<QString>("menu");
        QTest::newRow("monitor list") << QStringLiteral("monitor");
        QTest::newRow("card area") << QStringLiteral("cards");
    }

    void startWithTheSystemFromBothMenus()
    {
        QFETCH(QString, menu);
        QAction* action = menu == QLatin1String("monitor")
                            ? item(*window->monitorListMenu(), "设置开机启动")
                            : item(*window->presenter()->cardAreaMenu(), "设置开机启动 ");
        QVERIFY(action);
        // Answers are queued in the order the boxes appear: Yes to the question, then Ok to the
        // box that reports the result.
        desktop::MessageBoxes& boxes = window->messageBoxes();
        boxes.setNextAnswer(controls::MessageBoxAnswer::Yes);
        boxes.setNextAnswer(controls::MessageBoxAnswer::Ok);
        action->trigger();
        // The entry is named after the program, and its Exec line sets an environment variable
        // before the quoted program path.
        const std::filesystem::path entry = places.userFolder / "tessaro.desktop";
        QVERIFY(readFile(entry).find("\nExec=env TESSARO_AUTOSTART=1 \"/usr/bin/tessaro\"\n") != std::string::npos);

        // Answering No this time removes the entry the first round wrote.
        boxes.setNextAnswer(controls::MessageBoxAnswer::No);
        boxes.setNextAnswer(controls::MessageBoxAnswer::Ok);
        action->trigger();
        QVERIFY(!std::filesystem::exists(entry));

        // Two rounds of two boxes make four; box 0 is the first question and boxes 1 and 3 carry
        // each round's outcome title.
        QCOMPARE(boxes.shown().size(), std::size_t{4});
        QCOMPARE(boxes.shown()[0].text, std::string("需要设置开机启动本软件吗？"));
        QCOMPARE(boxes.shown()[0].buttons, controls::MessageBoxButtons::YesNoCancel);
        QCOMPARE(boxes.shown()[1].title, std::string("设置成功"));
        QCOMPARE(boxes.shown()[3].title, std::string("已经取消开机启动"));
    }

    void updateCheckFromBothMenusReportsInItsMenuMode()
    {
        // The service is out of reach: only the manual check says so.
        window->messageBoxes().setNextAnswer(controls::MessageBoxAnswer::Ok);
        // One Ok for each of the two triggers; both menus must show the same non-empty text.
        window->messageBoxes().setNextAnswer(controls::MessageBoxAnswer::Ok);
        item(*window->monitorListMenu(), "检查更新")->trigger();
        item(*window->presenter()->cardAreaMenu(), "检查更新")->trigger();
        QCOMPARE(window->messageBoxes().shown().size(), std::size_t{2});
        QCOMPARE(window->messageBoxes().shown()[0].text, window->messageBoxes().shown()[1].text);
        QVERIFY(!window->messageBoxes().shown()[0].text.empty());
    }

    void feedbackFromBothMenus()
    {
        // The loopback server's reply body becomes the text of the box that follows, under a fixed
        // title.
        feedback->reply("/fk.php", 200, "已收到，谢谢", "text/html; charset=utf-8");
        // The prompt returns "a b", which the request carries as nr with each letter
        // percent-encoded and the blank as a plus.
        window->dispatcher().setNextInput(std::string("a b"));
        window->messageBoxes().setNextAnswer(controls::MessageBoxAnswer::Ok);
        item(*window->monitorListMenu(), "反馈建议")->trigger();
        QCOMPARE(feedback->requestCount(), std::size_t{1});
        // The IMEI parameter carries only the first two dash-separated groups of the processorId
        // set in init.
        QCOMPARE(feedback->lastRequest().target,
                 std::string("/fk.php?rjm=qmtx&nr=%61+%62&IMEI=BFEBFBFF-000906EA&bbh=1.0"));
        QCOMPARE(window->messageBoxes().shown().back().text, std::string("已收到，谢谢"));
        QCOMPARE(window->messageBoxes().shown().back().title, std::string("感觉您的反馈"));

        // Cancelled: nothing is sent.
        window->dispatcher().setNextInput(std::nullopt);
        // The single box counted is the one from the first round: the cancelled prompt shows none.
        item(*window->presenter()->cardAreaMenu(), "反馈建议")->trigger();
        QCOMPARE(feedback->requestCount(), std::size_t{1});
        QCOMPARE(window->messageBoxes().shown().size(), std::size_t{1});
    }

private:
    // Created in init and reset in cleanup, after the window.
    std::unique_ptr<test::LoopbackServer> feedback;
    std::unique_ptr<MainWindow> window;
    // Autostart folders, kept so tests can look for the entry file.
    platform::AutostartPlaces places;
    // Addresses the dispatcher was asked to open, in order.
    QStringList opened;
};

// Registers the class by name while this file's globals are initialised; the bool exists only so
// the call runs.
[[maybe_unused]] const bool registered = addTestClass("MenuCommands", &widgetsTestMain<MenuCommandsTest>);

} // namespace
} // namespace tessaro::test::menu_commands_test

#include "MenuCommandsTest.moc"
