// What the window tells the user at start about its files: a host setting
// that cannot be used and an unreadable Config.data are named in the status
// bar; a clean start shows the designed greeting.
#include "app/ControlState.h"
#include "app/MainWindowControls.h"
#include "desktop/MainWindow.h"

#include "support/TestEnvironment.h"

#include <QTest>

#include <filesystem>
#include <fstream>
#include <memory>

using namespace tessaro;
using desktop::MainWindow;

namespace {

// A window started long after the system, without a tray, in `home`.
std::unique_ptr<MainWindow> startIn(const std::filesystem::path& home)
{
    qputenv("TESSARO_HOME", QByteArray::fromStdString(home.string()));
    qunsetenv("TESSARO_SETTINGS");
    qunsetenv("TESSARO_AUTOSTART");
    MainWindow::Options options;
    options.uptime = [] { return std::int64_t{3'600'000}; };
    options.exitProgram = [](int) {};
    options.trayAvailable = false;
    auto window = std::make_unique<MainWindow>(std::move(options));
    window->startUp();
    return window;
}

} // namespace

class StartNoticeTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cleanStartGreets()
    {
        const auto window = startIn(test::makeTempDir("tessaro-notice"));
        QCOMPARE(window->controls().text(app::MainStatusBar), std::string("欢迎使用"));
    }

    void unusableSettingAndUnreadableConfigAreNamed()
    {
        const std::filesystem::path home = test::makeTempDir("tessaro-notice");
        std::ofstream(home / "Settings.ini") << "[Settings]\nMeidebiHost=ftp://127.0.0.1:21\n";
        std::ofstream(home / "Config.data") << "garbage";
        const auto window = startIn(home);

        const std::string status = window->controls().text(app::MainStatusBar);
        QVERIFY2(status.find("MeidebiHost") != std::string::npos, status.c_str());
        QVERIFY2(status.find("Config.data.unreadable") != std::string::npos, status.c_str());
        QVERIFY(window->controls().isChecked(app::MeidebiBox));
        QVERIFY(std::filesystem::exists(home / "Config.data.unreadable"));
    }
};

QTEST_MAIN(StartNoticeTest)
#include "StartNoticeTest.moc"
