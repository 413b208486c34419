// tessaro-probe URL: the hidden browser rule of direct-link resolution as a
// program of its own, for the front ends without a window. It loads URL into
// an offscreen browser, waits until the browser heads for a shop (or the
// ProbeTimeLimit passes) and prints the address it settled on as one line.
#include "controls/HeadlessUiDispatcher.h"
#include "settings/Settings.h"
#include "probe/LinkProbe.h"

#include <QApplication>

#include <cstdlib>
#include <iostream>
#include <string>
#include <string_view>
#include <unistd.h>

namespace {

constexpr std::string_view Usage = "usage: tessaro-probe URL";

void printHelp()
{
    std::cout << Usage << "\n\n"
              << "Loads URL into a hidden browser and prints, as one line, the first address on its way\n"
              << "whose first 40 characters hold a shop stem (ShopDomainStems); when none comes within\n"
              << "ProbeTimeLimit milliseconds, the last address the browser was about to navigate to.\n"
              << "Settings come from Settings.ini in the data directory ($TESSARO_HOME) or the file\n"
              << "$TESSARO_SETTINGS names. Runs offscreen when there is no display.\n"
              << "\n"
              << "  --help     show this help\n"
              << "  --version  print the version\n";
}

bool isSet(const char* name)
{
    const char* value = std::getenv(name);
    return value && *value;
}

// Without a display the browser runs offscreen. As root Chromium's sandbox
// cannot start, and the browser would not start at all.
void prepareEnvironment()
{
    if (!isSet("QT_QPA_PLATFORM") && !isSet("DISPLAY") && !isSet("WAYLAND_DISPLAY"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    if (geteuid() == 0 && !isSet("QTWEBENGINE_DISABLE_SANDBOX"))
        setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 1);
}

// One line for the reader on the other end of the pipe, whatever the
// address holds.
std::string oneLine(std::string text)
{
    std::erase_if(text, [](char c) { return c == '\n' || c == '\r'; });
    return text;
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc == 2 && (std::string_view(argv[1]) == "--help" || std::string_view(argv[1]) == "-h")) {
        printHelp();
        return 0;
    }
    if (argc == 2 && std::string_view(argv[1]) == "--version") {
        std::cout << "tessaro-probe " TESSARO_VERSION "\n";
        return 0;
    }
    if (argc != 2 || std::string_view(argv[1]).empty() || argv[1][0] == '-') {
        std::cerr << Usage << '\n';
        return 2;
    }
    const std::string link = argv[1];

    prepareEnvironment();
    // Standard error stays quiet: the engine's notes on its graphics set-up
    // and the like are nobody's business here.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& message) {
        if (type == QtCriticalMsg || type == QtFatalMsg)
            std::cerr << message.toStdString() << '\n';
    });
    // Qt sees no arguments of ours.
    int qtArgc = 1;
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication application(qtArgc, argv);

    // TlsCaFile is not applied: the browser verifies certificates against
    // the system's store only, and a page whose certificate fails is not
    // loaded.
    const tessaro::settings::Settings settings = tessaro::settings::Settings::load();
    // The probe's loader runs at once on this thread, the one the browser
    // lives on; message boxes have no place here.
    tessaro::controls::HeadlessUiDispatcher ui(std::cerr, {});
    tessaro::probe::LinkProbe probe(ui, {.shopStems = settings.shopDomainStems(),
                                         .timeLimit = std::chrono::milliseconds(settings.probeTimeLimitMs()),
                                         .host = nullptr});
    probe.prepare();
    // The answer goes out before the browser is taken down, so the reader
    // need not wait for that.
    std::cout << oneLine(probe.resolve(link, {})) << '\n' << std::flush;
    return 0;
}
