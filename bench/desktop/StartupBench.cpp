// Start-up to a shown main window, measured in-process on the offscreen
// platform: from the start of the program (before the application object)
// to the window's first expose and first paint. Each start runs in a fresh
// child process with an empty data directory, as a first start does.
//
//     QT_QPA_PLATFORM=offscreen bench_startup [starts]
#include "desktop/MainWindow.h"

#include "support/desktop/StartedWindow.h"
#include "support/desktop/WebEngineProcesses.h"

#include <QApplication>
#include <QEvent>
#include <QWindow>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr double BudgetMilliseconds = 500.0;

double millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// One start's figures, in milliseconds from the program's start.
struct Figures {
    double application = 0;
    double windowBuilt = 0;
    double startedUp = 0;
    double exposed = 0;
    double painted = 0;
    int webEngineStarted = 0;
};

// Notes the first expose of the window and its first paint, then ends the
// event loop.
class FirstFrame final : public QObject {
public:
    FirstFrame(Clock::time_point start, Figures& figures) : start_(start), figures_(figures) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Expose && figures_.exposed == 0) {
            if (auto* window = qobject_cast<QWindow*>(watched); window && window->isExposed())
                figures_.exposed = millisecondsSince(start_);
        }
        if (event->type() == QEvent::Paint && figures_.painted == 0 && watched->isWidgetType()) {
            figures_.painted = millisecondsSince(start_);
            QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
        }
        return false;
    }

private:
    Clock::time_point start_;
    Figures& figures_;
};

Figures startOnce(int argc, char* argv[])
{
    const Clock::time_point start = Clock::now();
    Figures figures;
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts); // as the program does
    QApplication application(argc, argv);
    figures.application = millisecondsSince(start);

    // Built here rather than by startWindow(), so that the build and the
    // creation sequence are timed apart.
    tessaro::desktop::MainWindow window(tessaro::test::quietWindowOptions());
    figures.windowBuilt = millisecondsSince(start);

    FirstFrame watcher(start, figures);
    window.installEventFilter(&watcher);
    window.winId(); // the native window exists before it is shown, so its expose is seen
    window.windowHandle()->installEventFilter(&watcher);
    window.startUp();
    figures.startedUp = millisecondsSince(start);
    QApplication::exec();
    // The program links Qt WebEngine but starts it only when a link first
    // needs the hidden browser.
    figures.webEngineStarted = tessaro::test::webEngineProcesses() > 0 ? 1 : 0;
    return figures;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char* argv[])
{
    const int starts = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    setenv("QT_QPA_PLATFORM", "offscreen", 0);

    std::vector<Figures> all;
    for (int i = 0; i < starts; ++i) {
        char home[] = "/tmp/tessaro-startup-XXXXXX";
        if (!mkdtemp(home))
            return 1;
        int channel[2];
        if (pipe(channel) != 0)
            return 1;
        const pid_t child = fork();
        if (child == 0) {
            close(channel[0]);
            tessaro::test::useWindowHome(home);
            const Figures figures = startOnce(argc, argv);
            const ssize_t written = write(channel[1], &figures, sizeof figures);
            _exit(written == static_cast<ssize_t>(sizeof figures) ? 0 : 1);
        }
        close(channel[1]);
        Figures figures;
        const bool read_ok = read(channel[0], &figures, sizeof figures) == static_cast<ssize_t>(sizeof figures);
        close(channel[0]);
        int status = 0;
        waitpid(child, &status, 0);
        std::error_code ignored;
        std::filesystem::remove_all(home, ignored);
        if (!read_ok) {
            std::fprintf(stderr, "start %d failed\n", i + 1);
            return 1;
        }
        all.push_back(figures);
    }

    auto column = [&all](double Figures::*field) {
        std::vector<double> values;
        for (const Figures& figures : all)
            values.push_back(figures.*field);
        return values;
    };
    std::printf("Start-up of the main window, %d fresh starts, offscreen, milliseconds from program start:\n", starts);
    std::printf("  %-34s %9s %9s %9s\n", "", "min", "median", "max");
    const std::pair<const char*, double Figures::*> rows[] = {
        {"application object made", &Figures::application},
        {"window built", &Figures::windowBuilt},
        {"creation sequence done, shown", &Figures::startedUp},
        {"first expose", &Figures::exposed},
        {"first paint", &Figures::painted},
    };
    for (const auto& [name, field] : rows) {
        const std::vector<double> values = column(field);
        std::printf("  %-34s %9.1f %9.1f %9.1f\n", name, *std::min_element(values.begin(), values.end()),
                    median(values), *std::max_element(values.begin(), values.end()));
    }
    const double shown = median(column(&Figures::painted));
    bool webEngine = false;
    for (const Figures& figures : all)
        webEngine = webEngine || figures.webEngineStarted;
    std::printf("Budget: shown under %.0f ms: %s (median %.1f ms). Qt WebEngine started at start: %s.\n",
                BudgetMilliseconds, shown < BudgetMilliseconds ? "met" : "MISSED", shown, webEngine ? "yes" : "no");
    return 0;
}
