// Desktop program entry. The full main window arrives with the desktop work;
// until then this shows the window shell with its caption and status text.
#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QStatusBar>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.setObjectName(QStringLiteral("MainWindow"));
    window.setWindowTitle(QStringLiteral("Tessaro v1.0"));
    window.resize(833, 832);
    auto* placeholder = new QLabel(QStringLiteral("Tessaro"), &window);
    placeholder->setAlignment(Qt::AlignCenter);
    window.setCentralWidget(placeholder);
    window.statusBar()->showMessage(QStringLiteral("欢迎使用"));
    window.show();
    return QApplication::exec();
}
