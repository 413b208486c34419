// The desktop program: the main window and its event loop. It reads no
// command line.
#include "desktop/MainWindow.h"
#include "desktop/ProductListBrowser.h"
#include "desktop/QtTranslations.h"
#include "desktop/SingleInstance.h"
#include "desktop/TerminationSignals.h"

#include "app/DataDirectory.h"
#include "server/embed/EmbeddedServiceLauncher.h"
#include "service/ProgramStarter.h"

#include <QApplication>
#include <QSessionManager>

int main(int argc, char* argv[])
{
    // Qt WebEngine, which the hidden browser starts at its first use, shares
    // its OpenGL contexts; this must be said before the application exists.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // The start page's command links; the engine reads its schemes when the
    // application is made.
    tessaro::desktop::ProductListBrowser::registerCommandScheme();
    QApplication application(argc, argv);
    tessaro::desktop::installQtTranslations(application);
    // The window ends the program itself when it is closed, also while it
    // waits hidden in the tray.
    QApplication::setQuitOnLastWindowClosed(false);
    // A second start on the same data directory shows the running window.
    tessaro::desktop::SingleInstance instance(tessaro::app::dataDirectory());
    if (!instance.isFirst())
        return 0;
    // With no ServiceHost the program runs its own service, started off the
    // UI thread; it outlives the window and stops when the program ends.
    const auto service = tessaro::server::EmbeddedServiceLauncher::startInBackground(tessaro::app::Settings::load());
    tessaro::desktop::MainWindow::Options options;
    // A verified new version takes the data directory over from this one.
    options.startProgram = [&instance](const std::filesystem::path& program) {
        instance.release();
        return tessaro::service::startProgramDetached(program);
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
