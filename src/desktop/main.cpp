// The desktop program: the main window and its event loop. It reads no
// command line.
#include "desktop/MainWindow.h"
#include "desktop/QtTranslations.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    tessaro::desktop::installQtTranslations(application);
    // The window ends the program itself when it is closed, also while it
    // waits hidden in the tray.
    QApplication::setQuitOnLastWindowClosed(false);
    tessaro::desktop::MainWindow window;
    window.startUp();
    return QApplication::exec();
}
