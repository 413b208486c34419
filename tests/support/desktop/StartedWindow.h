#pragma once

// The one way a test, the screenshot tool or a benchmark starts the main
// window: a data directory of its own, an environment that cannot change the
// start, and options that keep the start quiet (no tray, started long after
// the system, a shutdown that does not end the process).

#include "desktop/MainWindow.h"

#include <QObject>
#include <QRect>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace tessaro::test {

// The uptime a quiet start reports: an hour after the system started, long
// past the rule that sends an early start to the tray.
inline constexpr std::int64_t QuietUptime = 3'600'000;

// The free area of a screen on which the designed window fits.
inline constexpr QRect RoomyScreenArea{0, 0, 1920, 1040};

// Settings.ini text that points the service and its backup at a closed
// loopback port: a window reaches no outside service unless a test serves
// it.
inline constexpr std::string_view ClosedServiceSettings =
    "[Settings]\nServiceHost=http://127.0.0.1:1\nBackupHost=http://127.0.0.1:1\n";

// Makes `home` the program's data directory and clears what else in the
// environment would change a start: another settings file, and a start by
// the system's autostart.
void useWindowHome(const std::filesystem::path& home);

// A fresh data directory under the temporary directory, in use
// (useWindowHome), holding ClosedServiceSettings as its Settings.ini. A test
// that writes its own Settings.ini replaces it.
std::filesystem::path freshWindowHome(const std::string& prefix = "tessaro-window");

// `options` with the quiet defaults filled in where the caller left a field
// unset: QuietUptime, no tray, RoomyScreenArea, and a shutdown that records its exit code in
// `exitCode` (when given) instead of ending the process.
desktop::MainWindow::Options quietWindowOptions(desktop::MainWindow::Options options = {},
                                                std::optional<int>* exitCode = nullptr);

// A main window made with quietWindowOptions(options) in the data directory
// in use, and started.
std::unique_ptr<desktop::MainWindow> startWindow(desktop::MainWindow::Options options = {});

// startWindow() that keeps what the window's shutdown would have ended the
// process with.
struct StartedWindow {
    explicit StartedWindow(desktop::MainWindow::Options options = {});
    StartedWindow(const StartedWindow&) = delete;
    StartedWindow& operator=(const StartedWindow&) = delete;

    controls::ControlState& controls() { return window->controls(); }
    template <typename T>
    T* widget(std::string_view name) const
    {
        return qobject_cast<T*>(window->control(name));
    }

    std::optional<int> exitCode;
    std::unique_ptr<desktop::MainWindow> window;
};

} // namespace tessaro::test
