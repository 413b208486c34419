// The monitor list's popup menu items for sharing rules: copy one, copy all
// and paste through the clipboard, and the upload to a loopback copy of our
// service while the window keeps answering.
#include "TestClassTable.h"

#include "controls/ControlState.h"
#include "controls/MainWindowControls.h"
#include "desktop/MainWindow.h"
#include "desktop/MessageBoxes.h"
#include "desktop/ReportList.h"
#include "monitor/MonitorEntry.h"

#include "support/ServiceFake.h"
#include "support/desktop/StartedWindow.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QTest>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>

namespace tessaro::test::monitor_sharing_test {
namespace {

using desktop::MainWindow;

// Builds a QString from pointer and length, so the text need not end in a null.
QString q(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Makes a monitor row: tick 1 or 0, then number, words, three fixed fields, two sites and the push
// target last; copied text drops the number.
controls::ReportRow rule(const char* number, const char* words, const char* pushTarget, bool ticked = true)
{
    return {ticked ? 1 : 0, {number, words, "旧", "1", "9", "什么值得买", "淘宝", pushTarget}};
}

class MonitorSharingTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The window reads the ServiceFake's address as its service host; the backup host is port 1 on
    // loopback, which answers nothing.
    void init()
    {
        service = std::make_unique<test::ServiceFake>();
        QVERIFY(service->running());
        const std::filesystem::path home = test::freshWindowHome("tessaro-sharing");
        std::ofstream(home / "Settings.ini")
            << "[Settings]\nServiceHost=" << service->baseUrl() << "\nBackupHost=http://127.0.0.1:1\n";
        window = test::startWindow();
        // Keeps the list as its ReportList type so tests can select rows and read cells directly.
        list = qobject_cast<desktop::ReportList*>(window->control(controls::MonitorReportList));
        QVERIFY(list);
    }

    void cleanup()
    {
        window.reset();
        service.reset();
    }

    void copyAndPasteThroughTheClipboard()
    {
        controls::ControlState& controls = window->controls();
        controls.appendRow(controls::MonitorReportList, rule("1", "显卡", "即时达|k"));
        controls.appendRow(controls::MonitorReportList, rule("2", "内存", "电脑端提醒", false));

        // Each command shows one box, answered Ok beforehand.
        answerNextBox();
        // Copy all writes every row, ticked or not, without its number, fields joined by "<>" and
        // each line ended by CRLF.
        trigger("复制全部");
        const QString all =
            q("显卡<>旧<>1<>9<>什么值得买<>淘宝<>即时达|k\r\n内存<>旧<>1<>9<>什么值得买<>淘宝<>电脑端提醒\r\n");
        QCOMPARE(QGuiApplication::clipboard()->text(), all);
        QCOMPARE(lastBox().text, std::string("您可以粘贴发送给好友帮你挂机监控了"));
        QCOMPARE(lastBox().title, std::string("已复制到剪辑版"));

        // Copy one takes the current row, here the second, and adds no line end.
        list->setCurrentItem(list->topLevelItem(1));
        answerNextBox();
        trigger("复制单条");
        QCOMPARE(QGuiApplication::clipboard()->text(), q("内存<>旧<>1<>9<>什么值得买<>淘宝<>电脑端提醒"));

        // A friend's text with LF line ends: the first line updates rule 1
        // and keeps its tick, the second is appended unticked and unnumbered.
        QGuiApplication::clipboard()->setText(
            q("显卡<>新<>2<>8<> 白菜哦<>淘宝<>即时达|k\n散热器<><><><>s<>p<>即时达|k\n垃圾"));
        // Paste reports "执行完毕" with an empty title; pasted fields keep their blanks, as text(5)
        // shows.
        answerNextBox();
        trigger("粘贴");
        QCOMPARE(lastBox().text, std::string("执行完毕"));
        QCOMPARE(lastBox().title, std::string());
        // Two rows plus one appended: the last line, having no separators, adds nothing.
        QCOMPARE(list->topLevelItemCount(), 3);
        QCOMPARE(list->topLevelItem(0)->text(2), q("新"));
        QCOMPARE(list->topLevelItem(0)->text(5), q(" 白菜哦"));
        QCOMPARE(list->topLevelItem(0)->checkState(0), Qt::Checked);
        QCOMPARE(list->topLevelItem(2)->text(0), QString());
        QCOMPARE(list->topLevelItem(2)->text(1), q("散热器"));
        QCOMPARE(list->topLevelItem(2)->checkState(0), Qt::Unchecked);
    }

    void uploadWaitsWhileTheWindowAnswers()
    {
        // The service asks the window for a control while the upload is in:
        // that access is answered only if the window handles events meanwhile.
        std::mutex mutex;
        std::string body;
        std::string machineIdDuringUpload;
        // The handler runs on another thread, so what it saw passes back under the mutex.
        service->onUpload([&](const std::string& uploaded) {
            const std::string machineId = window->controls().text(controls::MachineIdBox);
            std::lock_guard lock(mutex);
            body = uploaded;
            machineIdDuringUpload = machineId;
        });
        service->setUploadReply("<>已收到1条<>");
        // The machine id box supplies the id parameter of the upload.
        window->controls().setText(controls::MachineIdBox, "MID-1");
        window->controls().appendRow(controls::MonitorReportList, rule("1", "a b", "WxPusher|UID_1"));

        answerNextBox();
        trigger("上传云端");
        QCOMPARE(lastBox().text, std::string("如需修改监控内容，重新上传即可"));
        QCOMPARE(lastBox().title, std::string("已收到1条"));
        std::lock_guard lock(mutex);
        QCOMPARE(machineIdDuringUpload, std::string("MID-1"));
        // The body is id, then jknr holding the row's copied line form-encoded: blank as plus,
        // other bytes percent-encoded, CRLF kept.
        QCOMPARE(body, std::string("id=MID-1&jknr=a+b%3C%3E%E6%97%A7%3C%3E1%3C%3E9%3C%3E"
                                   "%E4%BB%80%E4%B9%88%E5%80%BC%E5%BE%97%E4%B9%B0%3C%3E%E6%B7%98%E5%AE%9D%3C%3E"
                                   "WxPusher%7CUID_1%0D%0A"));
        // The item is enabled again once the upload returns.
        QVERIFY(action("上传云端")->isEnabled());
    }

    void uploadWithNothingToSendAsksFirst()
    {
        // A row whose only push target is "电脑端提醒" leaves nothing to upload, so the window asks Yes
        // or No first; answering No sends no request.
        window->controls().appendRow(controls::MonitorReportList, rule("1", "a", "电脑端提醒"));
        window->messageBoxes().setNextAnswer(controls::MessageBoxAnswer::No);
        trigger("上传云端");
        QCOMPARE(window->messageBoxes().shown().size(), std::size_t{1});
        QCOMPARE(lastBox().buttons, controls::MessageBoxButtons::YesNo);
        QCOMPARE(lastBox().title, std::string("您当前无有效监控内容，如果上传则将清空云端监控，是否清空？"));
        QCOMPARE(service->requestCount(), std::size_t{0});
    }

    void tryOutShowsWhatTheSelectedRuleWouldAlertOn()
    {
        // Deal titles are given form-encoded and appear decoded in the result; the first holds the
        // rule's word, the second also holds the rule's third field and is reported as filtered,
        // the third lacks the word.
        service->setFeed(
            {{.biaoti = "%E6%98%BE%E5%8D%A1+4090",
              .yuanlianjie = "https://deal.test/1",
              .jiage = "5",
              .dspt = "淘宝",
              .xspt = "什么值得买",
              .zhidalianjie = "https://shop.test/1"},
             {.biaoti = "%E6%98%BE%E5%8D%A1+%E6%97%A7",
              .yuanlianjie = "https://deal.test/2",
              .jiage = "5",
              .dspt = "淘宝",
              .xspt = "什么值得买",
              .zhidalianjie = "https://shop.test/2"},
             {.biaoti = "%E5%86%85%E5%AD%98",
              .yuanlianjie = "https://deal.test/3",
              .jiage = "5",
              .dspt = "淘宝",
              .xspt = "什么值得买",
              .zhidalianjie = "https://shop.test/3"}});
        window->controls().appendRow(controls::MonitorReportList, rule("1", "显卡", "即时达|k"));

        // With no row selected the item asks for one instead.
        answerNextBox();
        trigger("试一试");
        QCOMPARE(lastBox().title, std::string("试一试"));
        QCOMPARE(lastBox().text, std::string("请先在监控列表中选中一条规则。"));

        list->setCurrentItem(list->topLevelItem(0));
        answerNextBox();
        trigger("试一试");
        QCOMPARE(lastBox().title, std::string("试一试"));
        QCOMPARE(lastBox().text, std::string("过去 7 天的 3 条优惠信息中：\n\n会提醒 1 条：\n  显卡 4090  5\n\n"
                                             "含关键词但未通过 1 条：\n  [过滤词] 显卡 旧  5\n"));
        QVERIFY(action("试一试")->isEnabled());
    }

private:
    // Looks the caption up in the monitor list's menu; nullptr when absent.
    QAction* action(const char* text) const
    {
        for (QAction* item : window->monitorListMenu()->actions())
            if (item->text() == QString::fromUtf8(text))
                return item;
        return nullptr;
    }
    // A failed QVERIFY here returns only from this helper; the failure is still recorded and the
    // test goes on to its checks.
    void trigger(const char* text)
    {
        QAction* item = action(text);
        QVERIFY(item);
        item->trigger();
    }
    void answerNextBox() { window->messageBoxes().setNextAnswer(controls::MessageBoxAnswer::Ok); }
    // The most recent box shown.
    const desktop::MessageBoxes::Shown& lastBox() const { return window->messageBoxes().shown().back(); }

    // Created in init and reset in cleanup, after the window.
    std::unique_ptr<test::ServiceFake> service;
    std::unique_ptr<MainWindow> window;
    // Set in init from the window's monitor list control.
    desktop::ReportList* list = nullptr;
};

[[maybe_unused]] const bool registered = addTestClass("MonitorSharing", &widgetsTestMain<MonitorSharingTest>);

} // namespace
} // namespace tessaro::test::monitor_sharing_test

#include "MonitorSharingTest.moc"
