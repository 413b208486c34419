// The hidden browser's costs, on the offscreen platform against a loopback
// server:
//  - first use: from the moment the probe is asked to navigate (its web
//    engine, profile, page and view are made then) to its first navigation
//    request, each in a fresh process, since a process starts its web engine
//    once;
//  - one resolution through a two-step script redirect on a probe in use
//    (the rule's own first wait of 200 ms included, and shown apart);
//  - tessaro-probe from its start to its answer, as the headless front ends
//    run it.
//
//     bench_probe [runs]
#include "controls/HeadlessUiDispatcher.h"
#include "probe/LinkProbe.h"

#include "support/ChildProcess.h"
#include "support/LoopbackServer.h"
#include "support/TestEnvironment.h"

#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

using namespace tessaro;

namespace {

using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void serveChain(test::LoopbackServer& server)
{
    server.reply("/go", 200, "<html><body><script>location.href = '/hop';</script></body></html>");
    server.reply("/hop", 200, "<html><body><script>location.href = '/shop/item.htm?id=1';</script></body></html>");
    server.reply("/shop/item.htm", 200, "<html><body>the shop</body></html>");
}

std::string shopStem(const test::LoopbackServer& server)
{
    return "127.0.0.1:" + std::to_string(server.port()) + "/shop";
}

// One first use in this fresh process: prints its milliseconds.
int firstUse(int argc, char* argv[])
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication application(argc, argv);
    test::LoopbackServer server;
    serveChain(server);
    controls::HeadlessUiDispatcher ui(std::cerr, {});
    QWidget window;
    auto* host = new QWidget(&window);
    host->resize(248, 480);
    window.show();
    probe::LinkProbe probe(ui, {.shopStems = {shopStem(server)}, .timeLimit = std::chrono::seconds(30), .host = host});

    const Clock::time_point start = Clock::now();
    probe.navigate(server.url("/go"));
    const double made = millisecondsSince(start);
    while (probe.lastAddress().empty() && millisecondsSince(start) < 30000) {
        QEventLoop loop;
        QTimer::singleShot(1, Qt::PreciseTimer, &loop, &QEventLoop::quit);
        loop.exec();
    }
    const double requested = millisecondsSince(start);
    while (probe.lastAddress().find("/shop") == std::string::npos && millisecondsSince(start) < 30000) {
        QEventLoop loop;
        QTimer::singleShot(1, Qt::PreciseTimer, &loop, &QEventLoop::quit);
        loop.exec();
    }
    std::printf("%.1f %.1f %.1f\n", made, requested, millisecondsSince(start));
    std::fflush(stdout);
    std::_Exit(0);
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc > 1 && std::string_view(argv[1]) == "--first-use")
        return firstUse(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 0);

    std::vector<double> made;
    std::vector<double> requested;
    std::vector<double> shop;
    for (int i = 0; i < runs; ++i) {
        const test::ChildResult result = test::runChild(argv[0], {"--first-use"});
        double a = 0, b = 0, c = 0;
        if (result.exitCode != 0 || std::sscanf(result.out.c_str(), "%lf %lf %lf", &a, &b, &c) != 3) {
            std::fprintf(stderr, "first use failed: %s\n", result.err.c_str());
            return 1;
        }
        made.push_back(a);
        requested.push_back(b);
        shop.push_back(c);
    }
    std::printf("First use (fresh process, median of %d): web engine objects made %.1f ms, "
                "first navigation request %.1f ms, shop reached %.1f ms\n",
                runs, median(made), median(requested), median(shop));

    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication application(argc, argv);
    test::LoopbackServer server;
    serveChain(server);
    controls::HeadlessUiDispatcher ui(std::cerr, {});
    {
        probe::LinkProbe probe(ui, {.shopStems = {shopStem(server)}, .timeLimit = std::chrono::seconds(30)});
        const std::string expected = server.url("/shop/item.htm?id=1");
        probe.resolve(server.url("/go"), {}); // the first use, measured above
        std::vector<double> resolutions;
        for (int i = 0; i < runs * 2; ++i) {
            const Clock::time_point start = Clock::now();
            if (probe.resolve(server.url("/go"), {}) != expected) {
                std::fprintf(stderr, "resolution failed\n");
                return 1;
            }
            resolutions.push_back(millisecondsSince(start));
        }
        const double resolution = median(resolutions);
        std::printf("Resolution through a two-step script redirect (probe in use, median of %d): %.1f ms "
                    "(%.1f ms after the rule's first wait of 200 ms)\n",
                    runs * 2, resolution, resolution - 200);
    }

    const std::filesystem::path home = test::makeTempDir("tessaro-probe-bench");
    std::ofstream(home / "Settings.ini") << "[Settings]\nShopDomainStems=" << shopStem(server) << "\n";
    std::vector<double> answered;
    std::vector<double> ended;
    setenv("TESSARO_HOME", home.c_str(), 1);
    // A bench-made command line: the program's path and a loopback address.
    const std::string command = std::string("'") + TESSARO_PROBE_PATH + "' '" + server.url("/go") + "' 2>/dev/null";
    for (int i = 0; i < runs; ++i) {
        const Clock::time_point start = Clock::now();
        FILE* child = popen(command.c_str(), "r");
        char line[512] = {};
        const bool read = child && std::fgets(line, sizeof line, child);
        answered.push_back(millisecondsSince(start));
        const int status = child ? pclose(child) : -1;
        ended.push_back(millisecondsSince(start));
        if (!read || status != 0 || std::string(line) != server.url("/shop/item.htm?id=1") + "\n") {
            std::fprintf(stderr, "tessaro-probe failed: %s\n", line);
            return 1;
        }
    }
    std::printf("tessaro-probe start to answer (two-step script redirect, median of %d): %.1f ms; "
                "to its exit %.1f ms\n",
                runs, median(answered), median(ended));
    std::fflush(stdout);
    // The web engine is not torn down: the figures are printed.
    std::_Exit(0);
}
