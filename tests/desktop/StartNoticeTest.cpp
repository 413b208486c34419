// What the window tells the user at start about its files: a host setting
// that cannot be used and an unreadable Config.data are named in the status
// bar; a clean start shows the designed greeting.
#include "TestClassTable.h"

#include "controls/ControlState.h"
#include "controls/MainWindowControls.h"
#include "desktop/MainWindow.h"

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
};

[[maybe_unused]] const bool registered = addTestClass("StartNotice", &widgetsTestMain<StartNoticeTest>);

} // namespace
} // namespace tessaro::test::start_notice_test

#include "StartNoticeTest.moc"
