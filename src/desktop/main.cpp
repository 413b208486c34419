// The desktop program: the main window and its event loop. Of its command
// line it reads only --help and --version; the rest goes to Qt.
#include "desktop/MainWindow.h"
#include "desktop/ProductListBrowser.h"
#include "desktop/QtTranslations.h"
#include "desktop/SingleInstance.h"
#include "desktop/TerminationSignals.h"

#include "platform/DataDirectory.h"
#include "server/embed/EmbeddedServiceLauncher.h"
#include "client/ProgramStarter.h"

#include <QApplication>
#include <QSessionManager>

#include <cstdio>
#include <cstring>

namespace {

constexpr const char* Help =
    "Usage: tessaro [--help | --version]\n"
    "\n"
    "Searches six Chinese deal sites at once and shows every deal as a card, and\n"
    "watches the deal feed for the words of the monitor rules (开始监控), alerting\n"
    "with a popup and a sound or through a push service.\n"
    "\n"
    "A second start on the same data directory shows the running window. Without\n"
    "ServiceHost the program runs its own Tessaro service on a loopback port.\n"
    "\n"
    "Options:\n"
    "  --help     show this help\n"
    "  --version  print the version\n"
    "Qt's own options (such as -platform NAME) are accepted too.\n"
    "\n"
    "Data directory: $TESSARO_HOME, else $XDG_DATA_HOME/tessaro (~/.local/share/tessaro).\n"
    "It holds Config.data (the window's choices and the monitor rules), Settings.ini\n"
    "(or the file $TESSARO_SETTINGS names: site and service hosts, push services,\n"
    "TlsCaFile) and the alert sound 提示音.mp3.\n";

} // namespace

int main(int argc, char* argv[])
{
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(Help, stdout);
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::fputs("tessaro " TESSARO_VERSION "\n", stdout);
        return 0;
    }
    // Qt WebEngine, which the hidden browser starts at its first use, shares
    // its OpenGL contexts; this must be said before the application exists.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // The start page's command links; the engine reads its schemes when the
    // application is made.
    tessaro::desktop::ProductListBrowser::registerCommandScheme();
    QApplication application(argc, argv);
    // Matches the window to its launcher (org.tessaro.Tessaro.desktop) on
    // Wayland and in task switchers.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.tessaro.Tessaro"));
    tessaro::desktop::installQtTranslations(application);
    // The window ends the program itself when it is closed, also while it
    // waits hidden in the tray.
    QApplication::setQuitOnLastWindowClosed(false);
    // A second start on the same data directory shows the running window.
    tessaro::desktop::SingleInstance instance(tessaro::platform::dataDirectory());
    if (!instance.isFirst())
        return 0;
    // With no ServiceHost the program runs its own service, started off the
    // UI thread; it outlives the window and stops when the program ends.
    const auto service =
        tessaro::server::EmbeddedServiceLauncher::startInBackground(tessaro::settings::Settings::load());
    tessaro::desktop::MainWindow::Options options;
    // A verified new version takes the data directory over from this one.
    options.startProgram = [&instance](const std::filesystem::path& program) {
        instance.release();
        return tessaro::client::startProgramDetached(program);
    };
    tessaro::desktop::MainWindow window(std::move(options));
    instance.onRaiseRequest([&window] {
        window.showNormal();
        window.raise();
        window.activateWindow();
    });
    // A kill, a shutdown or the end of the session saves as closing does.
    tessaro::desktop::TerminationSignals terminationSignals([&window] { window.close(); });
    QObject::connect(&application, &QGuiApplication::commitDataRequest, &window,
                     [&window](QSessionManager&) { window.saveControls(); });
    window.startUp();
    return QApplication::exec();
}
