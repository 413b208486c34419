#include "server/embed/EmbeddedService.h"

#include "server/ServiceConfig.h"
#include "server/ServiceLog.h"
#include "server/StoreRetention.h"
#include "server/embed/PortFile.h"
#include "server/http/ServiceServer.h"
#include "server/scrape/ScrapeScheduler.h"
#include "server/store/AccessKeyHash.h"
#include "server/store/StoreLocation.h"

#include <algorithm>
#include <fcntl.h>
#include <httplib.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tessaro::server {

namespace {

constexpr const char* LoopbackHost = "127.0.0.1";
// One program's requests: a few threads are plenty, and every thread of the
// pool is made when the listener starts.
constexpr int EmbeddedThreads = 8;
// A stop waits for idle kept-alive connections this long at most.
constexpr int EmbeddedKeepAliveSeconds = 1;
// Every start writes to the log, and a command may run every minute: past
// this size the log is moved aside once and begun anew.
constexpr std::uintmax_t LogRotateBytes = 1 << 20;

bool answers(int port)
{
    httplib::Client client(LoopbackHost, port);
    client.set_connection_timeout(std::chrono::seconds(1));
    client.set_read_timeout(std::chrono::seconds(2));
    const httplib::Result result = client.Get("/healthz");
    return result && result->status == 200;
}

} // namespace

std::variant<std::unique_ptr<EmbeddedService>, std::string> EmbeddedService::start(const Options& options)
{
    std::error_code ec;
    std::filesystem::create_directories(options.dataDirectory, ec);
    std::unique_ptr<EmbeddedService> service(new EmbeddedService());
    service->dataDirectory_ = options.dataDirectory;

    const auto deadline = std::chrono::steady_clock::now() + options.ownerWait;
    for (;;) {
        if (std::optional<platform::DataDirectoryLock> lock = platform::DataDirectoryLock::tryTake(
                options.dataDirectory, platform::DataDirectoryLock::ServiceRole)) {
            service->lock_ = std::move(lock);
            if (std::optional<std::string> failure = service->serve(options))
                return *failure;
            return service;
        }
        // Another process owns the service; its port file may be a moment
        // late, or left from an earlier owner until the new one replaces it.
        if (const std::optional<PortFileContents> found = readPortFileContents(options.dataDirectory);
            found && answers(found->port)) {
            service->port_ = found->port;
            service->accessKey_ = found->accessKey;
            return service;
        }
        if (std::chrono::steady_clock::now() >= deadline)
            return std::string("the service of the data directory, run by another process, does not answer");
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

std::optional<std::string> EmbeddedService::serve(const Options& options)
{
    // A port file left by an owner that ended without removing it.
    removePortFile(dataDirectory_);
    // Handed to every part below, and kept until the last of them has ended.
    clock_ = options.clock;

    const std::filesystem::path logPath = dataDirectory_ / "service.log";
    std::error_code ec;
    if (std::filesystem::file_size(logPath, ec) > LogRotateBytes && !ec)
        std::filesystem::rename(logPath, dataDirectory_ / "service.log.1", ec);
    // The log names machine ids and rule words: its owner's alone, also a
    // log an earlier version left readable by others.
    if (const int fd = ::open(logPath.c_str(), O_CREAT | O_WRONLY | O_APPEND | O_CLOEXEC, 0600); fd >= 0) {
        ::fchmod(fd, 0600);
        ::close(fd);
    }
    logFile_.open(logPath, std::ios::app);
    log_ = std::make_unique<ServiceLog>(logFile_);
    auto opened = openServiceStore("", dataDirectory_);
    if (!opened) {
        log_->error(opened.error());
        return "the service's store cannot be opened: " + opened.error();
    }
    store_ = std::move(opened).value();

    // The deal sites' hosts, as the program itself reads them.
    ScrapeScheduler::Options scraping;
    scraping.config = ScrapeConfig::loadFile(options.settingsFile);
    scraping.settings = settings::Settings::loadFile(options.settingsFile);
    const ServiceConfig config = ServiceConfig::loadFile(options.settingsFile);
    scraping.maxQueuedWords = config.maxQueuedWords;
    scheduler_ = std::make_unique<ScrapeScheduler>(*store_, *log_, *clock_, std::move(scraping));
    retention_ = std::make_unique<StoreRetention>(*store_, *log_, *clock_, StoreRetention::Options::from(config));

    // A key of this start alone; the service keeps only its hash, and the
    // programs of this user find the key in the port file.
    const std::optional<std::string> key = makeAccessKey();
    const std::optional<AccessKeyHash> hash = key ? hashNewAccessKey(*key) : std::nullopt;
    if (!hash) {
        log_->error("no access key could be made: the system's random source failed");
        return std::string("the service cannot make its access key");
    }
    accessKey_ = *key;

    ServiceServer::Options serverOptions;
    serverOptions.access.storeKeys = false;
    serverOptions.access.ownKeyName = std::string(KeyName);
    serverOptions.access.ownKey = *hash;
    serverOptions.hooks = scheduler_->hooks();
    serverOptions.config = config;
    serverOptions.config.threads = std::min(serverOptions.config.threads, EmbeddedThreads);
    serverOptions.config.keepAliveSeconds = std::min(serverOptions.config.keepAliveSeconds, EmbeddedKeepAliveSeconds);
    serverOptions.dataDirectory = dataDirectory_;
    server_ = std::make_unique<ServiceServer>(*store_, *log_, *clock_, std::move(serverOptions));
    port_ = server_->bind(LoopbackHost, 0);
    if (port_ == 0) {
        log_->error("cannot listen on the loopback address");
        return std::string("the service cannot listen on the loopback address");
    }
    if (!startBackgroundWork())
        return std::string("the service cannot start gathering deals; its log tells why");
    listener_ = std::thread([this] {
        if (!server_->serve())
            log_->error("the listener failed");
    });
    if (!writePortFile(dataDirectory_, port_, accessKey_))
        log_->warning("the port file cannot be written; other processes cannot share this service");
    log_->info("listening on " + root());
    return std::nullopt;
}

EmbeddedService::~EmbeddedService()
{
    if (!ownsService())
        return;
    // Only the port file that names this service is removed.
    if (readPortFile(dataDirectory_) == port_)
        removePortFile(dataDirectory_);
    stopBackgroundWork();
    if (server_)
        server_->stop();
    if (listener_.joinable())
        listener_.join();
    if (log_)
        log_->info("stopped");
}

std::string EmbeddedService::root() const
{
    return std::string("http://") + LoopbackHost + ":" + std::to_string(port_);
}

bool EmbeddedService::startBackgroundWork()
{
    // The scheduler scrapes the words of the stored rules: those of the
    // program's own monitor list, which the monitoring pass shares before it
    // reads the feed (and whose first feed waits for their first scrape),
    // and those of any upload.
    //
    // No server-side monitoring runs here. This service lives only while
    // the program runs, and the program's own pass already alerts and
    // pushes for every rule of its monitor list; the rules uploaded to this
    // service are copies of those same rules (only this machine reaches a
    // loopback listener). Pushing for them here as well would send every
    // alert twice. The standalone service pushes for uploaded rules.
    //
    // Old deals and prices are deleted here too: the store outlives the
    // program's runs.
    retention_->start();
    return scheduler_->start(server_->metrics(), server_->feed());
}

void EmbeddedService::stopBackgroundWork()
{
    // Ends the scraping at a page boundary; a feed request waiting for a
    // first scrape is let go.
    if (scheduler_)
        scheduler_->stop();
    if (retention_)
        retention_->stop();
}

} // namespace tessaro::server
