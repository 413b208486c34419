// tessaro-service: the companion service of Tessaro, standalone.
#include "platform/DataDirectory.h"
#include "settings/Settings.h"
#include "server/ServiceClock.h"
#include "server/ServiceCommandLine.h"
#include "server/ServiceConfig.h"
#include "server/ServiceLog.h"
#include "server/StatusReport.h"
#include "server/http/ServiceServer.h"
#include "server/alerts/ServerMonitor.h"
#include "server/scrape/ScrapeScheduler.h"
#include "server/store/PostgresStore.h"
#include "server/store/StoreLocation.h"
#include "util/http/HttpClient.h"

#include <csignal>
#include <iostream>
#include <pthread.h>
#include <thread>
#include <vector>

namespace {

using namespace tessaro;
using namespace tessaro::server;

constexpr int ExitDone = 0;
constexpr int ExitFailed = 1;
constexpr int ExitUsage = 2;

// The standalone service opens PostgreSQL too, for several processes on one
// database; the embedded service opens SQLite alone.
StoreResult<std::unique_ptr<ServiceStore>> openStore(const ServiceCommandLine& line,
                                                     const std::filesystem::path& dataDirectory)
{
    return openServiceStore(line.database, dataDirectory, [](const std::string& url) {
        return PostgresStore::open(url);
    });
}

// SIGTERM, SIGINT and SIGHUP are taken by one thread with sigwait, never by
// a handler: the threads started later inherit the blocked set.
sigset_t stopSignals()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGHUP);
    return set;
}

int runStatus(const ServiceCommandLine& line, const std::filesystem::path& dataDirectory)
{
    auto opened = openStore(line, dataDirectory);
    if (!opened) {
        std::cerr << "tessaro-service: " << opened.error() << "\n";
        return ExitFailed;
    }
    std::cout << storeStatusJson(*opened.value(), describeDatabase(line.database, dataDirectory));
    return ExitDone;
}

int runService(const ServiceCommandLine& line, const std::filesystem::path& dataDirectory)
{
    ServiceLog log(std::cerr);
    const std::filesystem::path settingsFile =
        !line.settingsFile.empty()    ? line.settingsFile
        : !line.dataDirectory.empty() ? dataDirectory / "Settings.ini"
                                      : settings::Settings::settingsFilePath();
    const settings::Settings settings = settings::Settings::loadFile(settingsFile);
    for (const std::string& key : settings.unusableHostSettings())
        log.warning("setting " + key + " holds no usable address and is not used");
    util::prepareHttpClient(settings.tlsCaFile());

    auto opened = openStore(line, dataDirectory);
    if (!opened) {
        log.error(opened.error());
        return ExitFailed;
    }
    std::unique_ptr<ServiceStore> store = std::move(opened).value();
    log.info("store " + describeDatabase(line.database, dataDirectory) + " (" + store->backendName() + ")");

    // One clock for every part: the times they keep and their waits.
    SystemClock clock;
    const ServiceConfig config = ServiceConfig::loadFile(settingsFile);
    ScrapeScheduler::Options scraping;
    scraping.config = ScrapeConfig::loadFile(settingsFile);
    scraping.settings = settings;
    ScrapeScheduler scheduler(*store, log, clock, std::move(scraping));

    ServiceServer::Options options;
    options.config = config;
    options.dataDirectory = dataDirectory;
    options.hooks = scheduler.hooks();
    ServiceServer server(*store, log, clock, std::move(options));
    const int port = server.bind(line.listenHost, line.listenPort);
    if (port == 0) {
        // A port another process listens on is refused here (the listener
        // never shares a port), and the service ends with a failure.
        log.error("cannot listen on " + line.listenHost + ":" + std::to_string(line.listenPort) + ": "
                  + server.bindError());
        return ExitFailed;
    }
    const bool v6 = line.listenHost.find(':') != std::string::npos;
    log.info("listening on http://" + (v6 ? "[" + line.listenHost + "]" : line.listenHost) + ":"
             + std::to_string(port));

    if (!scheduler.start(server.metrics(), server.feed())) {
        log.error("the scraping could not start");
        return ExitFailed;
    }

    std::jthread signalWatcher([&server, &scheduler, &log] {
        const sigset_t set = stopSignals();
        int signal = 0;
        if (sigwait(&set, &signal) != 0)
            return;
        log.info(std::string("received ")
                 + (signal == SIGTERM  ? "SIGTERM"
                    : signal == SIGINT ? "SIGINT"
                                       : "SIGHUP")
                 + ", finishing the requests in flight");
        server.stop();
        scheduler.stop();
    });
    // Pushes for the uploaded rules go out whether or not a program runs.
    ServerMonitor::Options monitoring;
    monitoring.settings = settings;
    monitoring.config = config;
    // Not the program's own file: an embedded service shares its data directory.
    monitoring.heldPushesFile = dataDirectory / "service-held-pushes.json";
    ServerMonitor monitor(*store, log, server.metrics(), clock, std::move(monitoring));
    monitor.start();

    const bool served = server.serve();
    monitor.stop();
    if (!served) {
        log.error("the listener failed");
        // Wake the watcher so that the process can end.
        pthread_kill(signalWatcher.native_handle(), SIGTERM);
        return ExitFailed;
    }
    scheduler.stop();
    log.info("stopped");
    return ExitDone;
}

} // namespace

int main(int argc, char* argv[])
{
    const sigset_t set = stopSignals();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);

    const std::vector<std::string_view> args(argv + 1, argv + argc);
    const auto parsed = parseServiceCommandLine(args);
    if (const auto* error = std::get_if<CommandLineError>(&parsed)) {
        std::cerr << "tessaro-service: " << error->message << "\n\n" << serviceUsage();
        return ExitUsage;
    }
    const ServiceCommandLine& line = std::get<ServiceCommandLine>(parsed);
    switch (line.command) {
    case ServiceCommandLine::Command::Help:
        std::cout << serviceUsage();
        return ExitDone;
    case ServiceCommandLine::Command::Version:
        std::cout << "tessaro-service " << TESSARO_SERVICE_VERSION << "\n";
        return ExitDone;
    default:
        break;
    }
    std::filesystem::path dataDirectory = line.dataDirectory;
    if (dataDirectory.empty()) {
        dataDirectory = platform::dataDirectory();
    } else {
        std::error_code ec;
        std::filesystem::create_directories(dataDirectory, ec);
    }
    if (line.command == ServiceCommandLine::Command::Status)
        return runStatus(line, dataDirectory);
    return runService(line, dataDirectory);
}
