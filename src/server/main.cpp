// tessaro-service: the companion service of Tessaro, standalone.
#include "platform/DataDirectory.h"
#include "platform/DataDirectoryLock.h"
#include "settings/Settings.h"
#include "server/ServiceClock.h"
#include "server/ServiceCommandLine.h"
#include "server/ServiceConfig.h"
#include "server/KeysCommand.h"
#include "server/ServiceLog.h"
#include "server/ServiceSettings.h"
#include "server/SettingsReload.h"
#include "server/StatusReport.h"
#include "server/StoreRetention.h"
#include "server/http/ServiceServer.h"
#include "server/alerts/ServerMonitor.h"
#include "server/scrape/ScrapeScheduler.h"
#include "server/store/PostgresStore.h"
#include "server/store/SqliteBackup.h"
#include "server/store/StoreLocation.h"
#include "util/http/HttpClient.h"

#include <csignal>
#include <iostream>
#include <pthread.h>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace {

using namespace tessaro;
using namespace tessaro::server;

constexpr int ExitDone = 0;
constexpr int ExitFailed = 1;
constexpr int ExitUsage = 2;

// The standalone service opens PostgreSQL too, for several processes on one
// database; the embedded service opens SQLite alone. The server's notices
// go through the log.
StoreResult<std::unique_ptr<ServiceStore>> openStore(const ServiceCommandLine& line,
                                                     const std::filesystem::path& dataDirectory, ServiceLog* log)
{
    return openServiceStore(line.database, dataDirectory, [log](const std::string& url) {
        PgNotices notices;
        if (log)
            notices = [log](std::string_view notice) {
                if (notice.starts_with("WARNING"))
                    log->warning("PostgreSQL: " + std::string(notice));
                else
                    log->info("PostgreSQL: " + std::string(notice));
            };
        return PostgresStore::open(url, 4, notices);
    });
}

// The SQLite file a command line names, or nothing for PostgreSQL.
std::optional<std::filesystem::path> sqliteFile(const ServiceCommandLine& line,
                                                const std::filesystem::path& dataDirectory)
{
    if (isPostgresUrl(line.database))
        return std::nullopt;
    return line.database.empty() ? dataDirectory / DefaultDatabaseFile : std::filesystem::path(line.database);
}

std::filesystem::path settingsFileOf(const ServiceCommandLine& line, const std::filesystem::path& dataDirectory)
{
    if (!line.settingsFile.empty())
        return line.settingsFile;
    if (!line.dataDirectory.empty())
        return dataDirectory / "Settings.ini";
    return settings::Settings::settingsFilePath();
}

// SIGTERM, SIGINT and SIGHUP are taken by one thread with sigwait, never by
// a handler: the threads started later inherit the blocked set.
sigset_t serviceSignals()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGHUP);
    return set;
}

int runCheckConfig(const ServiceCommandLine& line, const std::filesystem::path& dataDirectory)
{
    const ServiceSettings loaded = ServiceSettings::load(settingsFileOf(line, dataDirectory));
    for (const std::string& complaint : loaded.complaints())
        std::cerr << "tessaro-service: " << complaint << "\n";
    if (!loaded.clean())
        return ExitFailed;
    std::cout << loaded.file.string() << ": every setting is usable\n";
    return ExitDone;
}

int runStatus(const ServiceCommandLine& line, const std::filesystem::path& dataDirectory)
{
    // A report of a store that is not there would make an empty one.
    if (const auto file = sqliteFile(line, dataDirectory); file && !std::filesystem::exists(*file)) {
        std::cerr << "tessaro-service: no store at " << file->string()
                  << " (status makes none; name the service's data directory with --data-dir)\n";
        return ExitFailed;
    }
    auto opened = openStore(line, dataDirectory, nullptr);
    if (!opened) {
        std::cerr << "tessaro-service: " << opened.error() << "\n";
        return ExitFailed;
    }
    std::cout << storeStatusJson(*opened.value(), describeDatabase(line.database, dataDirectory));
    return ExitDone;
}

int runBackup(const ServiceCommandLine& line, const std::filesystem::path& dataDirectory)
{
    const std::optional<std::filesystem::path> store = sqliteFile(line, dataDirectory);
    if (!store) {
        std::cerr << "tessaro-service: backup copies SQLite stores; back up PostgreSQL with pg_dump\n";
        return ExitFailed;
    }
    if (std::string why = backupSqliteStore(*store, line.backupFile); !why.empty()) {
        std::cerr << "tessaro-service: " << why << "\n";
        return ExitFailed;
    }
    std::cout << "copied " << store->string() << " to " << line.backupFile.string() << "\n";
    return ExitDone;
}

int runRestore(const ServiceCommandLine& line, const std::filesystem::path& dataDirectory)
{
    const std::optional<std::filesystem::path> store = sqliteFile(line, dataDirectory);
    if (!store) {
        std::cerr << "tessaro-service: restore replaces SQLite stores; restore PostgreSQL with pg_restore\n";
        return ExitFailed;
    }
    // Held until the store is replaced, so no service starts on it meanwhile.
    const auto lock = platform::DataDirectoryLock::tryTake(dataDirectory, platform::DataDirectoryLock::ServiceRole);
    if (!lock) {
        std::cerr << "tessaro-service: a service is using " << dataDirectory.string()
                  << "; stop it before restoring\n";
        return ExitFailed;
    }
    if (std::string why = restoreSqliteStore(line.backupFile, *store); !why.empty()) {
        std::cerr << "tessaro-service: " << why << "\n";
        return ExitFailed;
    }
    std::cout << "restored " << store->string() << " from " << line.backupFile.string() << "\n";
    return ExitDone;
}

int runKeys(const ServiceCommandLine& line, const std::filesystem::path& dataDirectory)
{
    auto opened = openStore(line, dataDirectory, nullptr);
    if (!opened) {
        std::cerr << "tessaro-service: " << opened.error() << "\n";
        return ExitFailed;
    }
    return runKeysCommand(line.keys, *opened.value(), SystemClock().now(), std::cout, std::cerr);
}

int runService(const ServiceCommandLine& line, const std::filesystem::path& dataDirectory)
{
    ServiceLog log(std::cerr, ServiceLog::standardErrorIsJournal());
    const std::filesystem::path settingsFile = settingsFileOf(line, dataDirectory);
    ServiceSettings loaded = ServiceSettings::load(settingsFile);
    for (const std::string& complaint : loaded.complaints())
        log.warning("setting " + complaint);
    util::prepareHttpClient(loaded.program.tlsCaFile());

    // One service per SQLite store's data directory: a second would scrape
    // and push beside the first on the same file.
    std::optional<platform::DataDirectoryLock> lock;
    if (sqliteFile(line, dataDirectory)) {
        lock = platform::DataDirectoryLock::tryTake(dataDirectory, platform::DataDirectoryLock::ServiceRole);
        if (!lock) {
            log.error("the data directory " + dataDirectory.string()
                      + " is in use by another service (or its lock file cannot be made); not starting");
            return ExitFailed;
        }
    }

    auto opened = openStore(line, dataDirectory, &log);
    if (!opened) {
        log.error(opened.error());
        return ExitFailed;
    }
    std::unique_ptr<ServiceStore> store = std::move(opened).value();
    log.info("store " + describeDatabase(line.database, dataDirectory) + " (" + store->backendName() + ")");

    // One clock for every part: the times they keep and their waits.
    SystemClock clock;
    ScrapeScheduler::Options scraping;
    scraping.config = loaded.scraping;
    scraping.settings = loaded.program;
    scraping.lease = std::chrono::seconds(loaded.config.leaseSeconds);
    scraping.maxQueuedWords = loaded.config.maxQueuedWords;
    ScrapeScheduler scheduler(*store, log, clock, std::move(scraping));
    // Old deals, pushes, prices and feedback are deleted in the background.
    StoreRetention retention(*store, log, clock, StoreRetention::Options::from(loaded.config));

    ServiceServer::Options options;
    options.config = loaded.config;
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

    const bool loopback = line.listenHost == "127.0.0.1" || line.listenHost == "::1" || line.listenHost == "localhost";
    if (!loopback && loaded.config.publicAddress.empty())
        log.warning("ServicePublicAddress is not set: discovery names the address each connection reached, "
                    "which clients behind another network or a proxy may not reach");

    if (!scheduler.start(server.metrics(), server.feed())) {
        log.error("the scraping could not start");
        return ExitFailed;
    }

    // Pushes for the uploaded rules go out whether or not a program runs.
    // Its options are taken before the signal watcher may change `loaded`.
    ServerMonitor::Options monitoring;
    monitoring.settings = loaded.program;
    monitoring.config = loaded.config;
    // Not the program's own file: an embedded service shares its data directory.
    monitoring.heldPushesFile = dataDirectory / "service-held-pushes.json";

    std::jthread signalWatcher([&server, &scheduler, &log, &loaded, settingsFile] {
        const sigset_t set = serviceSignals();
        for (;;) {
            int signal = 0;
            if (sigwait(&set, &signal) != 0)
                return;
            if (signal == SIGHUP) {
                reloadSettings(settingsFile, loaded, server, log);
                continue;
            }
            log.info(std::string("received ") + (signal == SIGTERM ? "SIGTERM" : "SIGINT")
                     + ", finishing the requests in flight");
            server.stop();
            scheduler.stop();
            return;
        }
    });
    ServerMonitor monitor(*store, log, server.metrics(), clock, std::move(monitoring));
    monitor.start();
    retention.start();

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
    const sigset_t set = serviceSignals();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    // Every file the service writes (its store and journals, held pushes,
    // locks, backups) holds rules, machine ids or push keys: its owner's alone.
    ::umask(077);

    const std::vector<std::string_view> args(argv + 1, argv + argc);
    const auto parsed = parseServiceCommandLine(args);
    if (const auto* error = std::get_if<CommandLineError>(&parsed)) {
        std::cerr << "tessaro-service: " << error->message << "\n\n" << serviceUsage();
        return ExitUsage;
    }
    const ServiceCommandLine& line = std::get<ServiceCommandLine>(parsed);
    switch (line.command) {
    case ServiceCommandLine::Command::Help:
        std::cout << serviceUsage() << "\nSettings (in the [Settings] section of the settings file):\n"
                  << ServiceSettings::describeKeys();
        return ExitDone;
    case ServiceCommandLine::Command::Version:
        std::cout << "tessaro-service " << TESSARO_SERVICE_VERSION << "\n";
        return ExitDone;
    default:
        break;
    }
    std::filesystem::path dataDirectory = line.dataDirectory.empty() ? platform::dataDirectory() : line.dataDirectory;
    switch (line.command) {
    case ServiceCommandLine::Command::CheckConfig:
        return runCheckConfig(line, dataDirectory);
    case ServiceCommandLine::Command::Status:
        return runStatus(line, dataDirectory);
    case ServiceCommandLine::Command::Backup:
        return runBackup(line, dataDirectory);
    case ServiceCommandLine::Command::Restore:
        return runRestore(line, dataDirectory);
    default:
        break;
    }
    std::error_code ec;
    std::filesystem::create_directories(dataDirectory, ec);
    // An operator may make keys before the service first starts.
    if (line.command == ServiceCommandLine::Command::Keys)
        return runKeys(line, dataDirectory);
    return runService(line, dataDirectory);
}
