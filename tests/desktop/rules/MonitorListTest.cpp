// The monitor list as the user works it in the window: the add button with a
// binding test that keeps the window answering, the Delete key, a double
// click into the editor, the popup menu, the focus hint and the QR picture.
#include "desktop/TestClassTable.h"

#include "controls/ControlState.h"
#include "controls/MainWindowControls.h"
#include "desktop/MainWindow.h"
#include "desktop/MessageBoxes.h"
#include "desktop/ReportList.h"
#include "monitor/MonitorList.h"

#include "support/LoopbackServer.h"
#include "support/desktop/StartedWindow.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>

namespace tessaro::test::monitor_list_test {
namespace {

using desktop::MainWindow;

QString q(std::string_view text)
{
    // Builds a QString from the view with an explicit length, since the view is not
    // null-terminated.
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

class MonitorListTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        // Fresh loopback servers for each test, so routes and replies set by one test do not carry
        // into the next.
        services = std::make_unique<BindingServices>();
        QVERIFY(services->jishida.running() && services->wxPusher.running());
        const std::filesystem::path home = test::freshWindowHome("tessaro-monitor");
        // Written before startWindow, this file points both push base addresses at the loopback
        // servers.
        std::ofstream(home / "Settings.ini")
            << "[Settings]\nJishidaBaseAddress=" << services->jishida.baseUrl()
            << "\nWxPusherBaseAddress=" << services->wxPusher.baseUrl() << "\n";
        window = test::startWindow();
        // The check fails when the control is missing or is not a ReportList, since the cast then
        // yields nullptr.
        list = widget<desktop::ReportList>(controls::MonitorReportList);
        QVERIFY(list);
    }

    void cleanup()
    {
        // The window goes before the servers it may still be talking to.
        window.reset();
        services.reset();
    }

    void addButtonTestsTheKeyWhileTheWindowAnswers()
    {
        // The server asks the window for the button's state while the test
        // message is in: that access is answered only if the window handles
        // events during the test.
        std::atomic<int> enabledDuringTest = -1;
        // The handler runs on the server's thread, hence the atomic; it stays -1 if the route is
        // never reached.
        services->jishida.route("/send", [&](const httplib::Request&, httplib::Response& response) {
            enabledDuringTest = window->controls().isEnabled(controls::AddMonitorButton) ? 1 : 0;
            response.set_content("{\"success\":true}", "application/json");
        });
        typeInto(controls::MonitorWordsBox, "显卡");
        typeInto(controls::PushKeyBox, "k1");
        // The checks follow the click directly, so the row is expected to exist once the click
        // returns.
        QTest::mouseClick(widget<QPushButton>(controls::AddMonitorButton), Qt::LeftButton);

        QCOMPARE(list->topLevelItemCount(), 1);
        const QTreeWidgetItem* row = list->topLevelItem(0);
        // Column 0 holds the 1-based number, column 1 the words, column 5 the site list, and
        // column 7 the target and push key joined by '|'.
        QCOMPARE(row->text(0), QStringLiteral("1"));
        QCOMPARE(row->text(1), q("显卡"));
        QCOMPARE(row->text(5), q("什么值得买 白菜哦 没得比 慢慢买 值值值 聚超值"));
        QCOMPARE(row->text(7), q("即时达|k1"));
        // A new rule is added checked.
        QCOMPARE(row->checkState(0), Qt::Checked);
        // A value of 0 means the server saw the add button disabled while the test message was in.
        QCOMPARE(enabledDuringTest.load(), 0);
        // The button is enabled again once the test is over.
        QVERIFY(widget<QPushButton>(controls::AddMonitorButton)->isEnabled());
        // A successful binding test shows no message box.
        QVERIFY(window->messageBoxes().shown().empty());
    }

    void deleteKeyAndDoubleClick()
    {
        addDesktopRules({"a", "b", "c"});
        list->setCurrentItem(list->topLevelItem(1));
        // Deleting the middle of three rows renumbers the rest: c moves up to row 1 and is
        // numbered 2.
        QTest::keyClick(list, Qt::Key_Delete);
        QCOMPARE(list->topLevelItemCount(), 2);
        QCOMPARE(list->topLevelItem(1)->text(0), QStringLiteral("2"));
        QCOMPARE(list->topLevelItem(1)->text(1), QStringLiteral("c"));

        typeInto(controls::MonitorWordsBox, "x");
        // A double click as the system delivers it: a click, then the
        // second press as a double click, then its release.
        const QPoint at = cellCentre(1, 1);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, at);
        // Double-clicking row 1 loads its rule into the boxes, replacing the x typed before.
        QCOMPARE(widget<QLineEdit>(controls::MonitorWordsBox)->text(), QStringLiteral("c"));
        // A rule with the desktop target puts that target's name in the push key box.
        QCOMPARE(widget<QLineEdit>(controls::PushKeyBox)->text(), q("电脑端提醒"));
    }

    void anAddedRuleIsScrolledToAndSelected()
    {
        addDesktopRules({"r1", "r2", "r3", "r4", "r5", "r6", "r7", "r8", "r9", "r10", "r11", "r12"});
        list->scrollToTop();
        list->selectRow(0);
        const auto inView = [this](int row) {
            return list->viewport()->rect().contains(list->visualItemRect(list->topLevelItem(row)));
        };
        // With twelve rules, row 11 is below the view.
        QVERIFY(!inView(11));

        // Added at the end, below the view.
        typeInto(controls::MonitorWordsBox, "r13");
        QTest::mouseClick(widget<QPushButton>(controls::AddMonitorButton), Qt::LeftButton);
        QCOMPARE(list->topLevelItemCount(), 13);
        // The new row is selected, made current and scrolled into view, which pushes row 0 out.
        QCOMPARE(list->selectedRow(), 12);
        QCOMPARE(list->currentItem(), list->topLevelItem(12));
        QVERIFY(inView(12));
        QVERIFY(!inView(0));

        // The same words and target update the rule in place, far above.
        typeInto(controls::MonitorWordsBox, "r1");
        typeInto(controls::ExcludeWordsBox, "旧款");
        // The push key box is still empty from addDesktopRules, so r1 with the same target is
        // found and updated rather than added.
        QTest::mouseClick(widget<QPushButton>(controls::AddMonitorButton), Qt::LeftButton);
        QCOMPARE(list->topLevelItemCount(), 13);
        // Column 2 holds the exclude words.
        QCOMPARE(list->topLevelItem(0)->text(2), q("旧款"));
        QCOMPARE(list->selectedRow(), 0);
        QVERIFY(inView(0));
    }

    void rightClickOpensTheMenuWhoseDeleteActs()
    {
        addDesktopRules({"a", "b"});
        const QPoint at = cellCentre(0, 2);
        // QTest mouse clicks send no context menu event, so one is sent by hand after the right
        // click on row 0.
        QTest::mouseClick(list->viewport(), Qt::RightButton, {}, at);
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, list->viewport()->mapToGlobal(at));
        QApplication::sendEvent(list->viewport(), &event);

        QMenu* menu = window->monitorListMenu();
        QVERIFY(menu);
        // The menu may show after a delay, hence the retrying check.
        QTRY_VERIFY(menu->isVisible());
        QCOMPARE(menu->objectName(), q("监控列表右键"));
        QStringList items;
        for (const QAction* action : menu->actions())
            items << action->text();
        QCOMPARE(items, (QStringList{q("上传云端"), q("复制单条"), q("复制全部"), q("粘贴"), q("删除"),
                                     q("设置开机启动"), q("检查更新"), q("反馈建议"), q("帮助"), q("试一试")}));

        // Action 4 is 删除; it deletes the row that was clicked, so a goes and b becomes row 0,
        // renumbered 1.
        menu->actions().at(4)->trigger();
        menu->close();
        QCOMPARE(list->topLevelItemCount(), 1);
        QCOMPARE(list->topLevelItem(0)->text(1), QStringLiteral("b"));
        QCOMPARE(list->topLevelItem(0)->text(0), QStringLiteral("1"));
    }

    void focusOnTheWordsBoxShowsTheHint()
    {
        QFocusEvent focus(QEvent::FocusIn, Qt::TabFocusReason);
        QApplication::sendEvent(widget<QLineEdit>(controls::MonitorWordsBox), &focus);
        // Focus entering the words box puts the hint text in the status bar.
        QCOMPARE(window->controls().text(controls::MainStatusBar), std::string(monitor::MonitorWordsHint));
    }

    void notSubscribedShowsTheQrPicture()
    {
        auto* code = widget<QLabel>(controls::WxPusherQrPicture);
        QVERIFY(code);
        // The QR picture is hidden until a push fails for not being subscribed.
        QVERIFY(code->isHidden());
        QCOMPARE(code->size(), QSize(224, 224));
        QVERIFY(!code->pixmap().isNull());

        // Makes the wxPusher server answer the send with the not-subscribed status.
        services->wxPusher.reply("/api/send/message", 200, "{\"msg\":\"创建发送任务成功\",\"status\":\"未订阅应用\"}",
                                 "application/json");
        // The message box answer is set before the click that opens the box.
        window->messageBoxes().setNextAnswer(controls::MessageBoxAnswer::Ok);
        typeInto(controls::PushKeyBox, "UID_new");
        QTest::mouseClick(widget<QPushButton>(controls::AddMonitorButton), Qt::LeftButton);

        QCOMPARE(window->messageBoxes().shown().size(), std::size_t{1});
        QCOMPARE(window->messageBoxes().shown()[0].text, std::string("需要先扫码关注频道才能推送成功哦"));
        QCOMPARE(window->messageBoxes().shown()[0].title, std::string("推送失败"));
        QVERIFY(!code->isHidden());
        // A failed binding test adds no rule.
        QCOMPARE(list->topLevelItemCount(), 0);
    }

private:
    // The push services the add button's binding test reaches.
    struct BindingServices {
        test::LoopbackServer jishida;
        test::LoopbackServer wxPusher;
    };

    template <typename T>
    T* widget(std::string_view name) const
    {
        // Returns nullptr when no control has that name or the control is not a T.
        return qobject_cast<T*>(window->control(name));
    }

    void typeInto(std::string_view box, const char* text)
    {
        // Typed Chinese arrives as committed input-method text, not as keys.
        widget<QLineEdit>(box)->setText(QString::fromUtf8(text));
    }

    // Rules with the desktop target, added through the button.
    void addDesktopRules(std::initializer_list<const char*> words)
    {
        // An empty push key gives the desktop target, as deleteKeyAndDoubleClick reads back.
        widget<QLineEdit>(controls::PushKeyBox)->clear();
        for (const char* word : words) {
            typeInto(controls::MonitorWordsBox, word);
            QTest::mouseClick(widget<QPushButton>(controls::AddMonitorButton), Qt::LeftButton);
        }
        // The list must be empty beforehand, since the count has to equal the number of words.
        QCOMPARE(list->topLevelItemCount(), static_cast<int>(words.size()));
    }

    QPoint cellCentre(int row, int column) const
    {
        const QRect rowRect = list->visualItemRect(list->topLevelItem(row));
        // x is the middle of the column in viewport coordinates, and y is the middle of the row.
        return {list->columnViewportPosition(column) + list->columnWidth(column) / 2, rowRect.center().y()};
    }

    // Created in init and reset in cleanup, after the window.
    std::unique_ptr<BindingServices> services;
    std::unique_ptr<MainWindow> window;
    // Points into the window, so it is valid only between init and cleanup.
    desktop::ReportList* list = nullptr;
};

// Registers the class under the name MonitorList during static initialisation.
[[maybe_unused]] const bool registered = addTestClass("MonitorList", &widgetsTestMain<MonitorListTest>);

} // namespace
} // namespace tessaro::test::monitor_list_test

#include "MonitorListTest.moc"
