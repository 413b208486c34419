// What the window tells the user at start about its files: a host setting
// that cannot be used and an unreadable Config.data are named in the status
// bar; a clean start shows the designed greeting.
#include "TestClassTable.h"

#include "controls/ControlState.h"
#include "controls/HeadlessControlState.h"
#include "controls/MainWindowControls.h"
#include "desktop/MainWindow.h"
#include "settings/ConfigStore.h"

#include "support/desktop/StartedWindow.h"

#include <QTest>

#include <filesystem>
#include <fstream>
#include <memory>

namespace tessaro::test::start_notice_test {
namespace {

using desktop::MainWindow;

// A window started long after the system, without a tray, in `home`.
std::unique_ptr<MainWindow> startIn(const std::filesystem::path& home)
{
    test::useWindowHome(home);
    return test::startWindow();
}

class StartNoticeTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cleanStartGreets()
    {
        const auto window = startIn(test::freshWindowHome("tessaro-notice"));
        QCOMPARE(window->controls().text(controls::MainStatusBar), std::string("欢迎使用"));
    }

    void unusableSettingAndUnreadableConfigAreNamed()
    {
        const std::filesystem::path home = test::freshWindowHome("tessaro-notice");
        std::ofstream(home / "Settings.ini") << "[Settings]\nMeidebiHost=ftp://127.0.0.1:21\n";
        std::ofstream(home / "Config.data") << "garbage";
        const auto window = startIn(home);

        const std::string status = window->controls().text(controls::MainStatusBar);
        QVERIFY2(status.find("MeidebiHost") != std::string::npos, status.c_str());
        QVERIFY2(status.find("Config.data.unreadable") != std::string::npos, status.c_str());
        QVERIFY(window->controls().isChecked(controls::MeidebiBox));
        QVERIFY(std::filesystem::exists(home / "Config.data.unreadable"));
    }

    // A rule whose push target could reach another address is kept as
    // written but unticked, and named in the status bar.
    void bentPushTargetOfConfigDataIsUntickedAndNamed()
    {
        const std::filesystem::path home = test::freshWindowHome("tessaro-notice");
        controls::HeadlessControlState stored;
        stored.appendRow(controls::MonitorReportList,
                         {1, {"1", "显卡", "", "", "", "什么值得买", "淘宝", "即时达|K1&head=INJ"}});
        stored.appendRow(controls::MonitorReportList,
                         {1, {"2", "内存", "", "", "", "什么值得买", "淘宝", "即时达|K2"}});
        QVERIFY(settings::ConfigStore(home / "Config.data").persistControls(stored, "写", "[超级列表框1]"));
        const auto window = startIn(home);

        const std::string status = window->controls().text(controls::MainStatusBar);
        QVERIFY2(status.find("“显卡”的推送目标不是推送服务发放的格式") != std::string::npos, status.c_str());
        const std::vector<controls::ReportRow> rows = window->controls().rows(controls::MonitorReportList);
        QCOMPARE(rows.size(), std::size_t{2});
        QCOMPARE(rows[0].stateImage, 0);
        QCOMPARE(rows[0].cells.at(7), std::string("即时达|K1&head=INJ"));
        QCOMPARE(rows[1].stateImage, 1);
    }
};

[[maybe_unused]] const bool registered = addTestClass("StartNotice", &widgetsTestMain<StartNoticeTest>);

} // namespace
} // namespace tessaro::test::start_notice_test

#include "StartNoticeTest.moc"
