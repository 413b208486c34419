/*
 * Prepares a data directory and environment for the main window, then fills unset options with
 * quiet defaults before making and starting it.
 */
#include "support/desktop/StartedWindow.h"

#include "support/TestEnvironment.h"

#include <cstdlib>
#include <fstream>

namespace tessaro::test {

void useWindowHome(const std::filesystem::path& home)
{
    ::setenv("TESSARO_HOME", home.c_str(), 1);
    ::unsetenv("TESSARO_SETTINGS");
    ::unsetenv("TESSARO_AUTOSTART");
}

std::filesystem::path freshWindowHome(const std::string& prefix)
{
    const std::filesystem::path home = makeTempDir(prefix);
    // The temporary ofstream writes and closes the file before the home is put in use.
    std::ofstream(home / "Settings.ini") << ClosedServiceSettings;
    useWindowHome(home);
    return home;
}

desktop::MainWindow::Options quietWindowOptions(desktop::MainWindow::Options options, std::optional<int>* exitCode)
{
    if (!options.uptime)
        options.uptime = [] { return QuietUptime; };
    // Only an unset optional is filled, so a test that sets true keeps its tray.
    if (!options.trayAvailable)
        options.trayAvailable = false;
    // The offscreen screen is small: the window keeps its designed size
    // unless a test gives it a screen of its own.
    if (!options.screenArea)
        options.screenArea = [] { return RoomyScreenArea; };
    if (!options.exitProgram) {
        options.exitProgram = [exitCode](int code) {
            // Without an exitCode pointer the code is dropped; either way the process keeps
            // running.
            if (exitCode)
                *exitCode = code;
        };
    }
    return options;
}

std::unique_ptr<desktop::MainWindow> startWindow(desktop::MainWindow::Options options)
{
    auto window = std::make_unique<desktop::MainWindow>(quietWindowOptions(std::move(options)));
    window->startUp();
    return window;
}

// exitCode is declared before window, so it already exists when the started window's shutdown
// writes to it.
StartedWindow::StartedWindow(desktop::MainWindow::Options options)
    : window(startWindow(quietWindowOptions(std::move(options), &exitCode)))
{
}

} // namespace tessaro::test
