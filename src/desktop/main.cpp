// The desktop program: the main window and its event loop. It reads no
// command line.
#include "desktop/MainWindow.h"
#include "desktop/ProductListBrowser.h"
#include "desktop/QtTranslations.h"
#include "server/embed/EmbeddedServiceLauncher.h"

#include <QApplication>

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
    // With no ServiceHost the program runs its own service, started off the
    // UI thread; it outlives the window and stops when the program ends.
    const auto service = tessaro::server::EmbeddedServiceLauncher::startInBackground(tessaro::app::Settings::load());
    tessaro::desktop::MainWindow window;
    window.startUp();
    return QApplication::exec();
}
