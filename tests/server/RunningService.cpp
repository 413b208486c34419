/*
 * Starts the service for one test. It opens a SQLite store in a fresh temporary directory,
 * registers a newly made access key named "tests", creates the release folder, and serves on a
 * system-chosen loopback port from a background thread. A failure before serving is reported with
 * ADD_FAILURE and leaves port_ at 0, so running() is false. The destructor stops and joins only
 * what was started.
 */
#include "RunningService.h"

#include "server/http/ReleaseManifest.h"
#include "server/store/AccessKeyHash.h"
#include "server/store/SqliteStore.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace tessaro::server::test {

RunningService::RunningService(ServiceConfig config, ServiceHooks hooks, ServiceClock* clock)
    : clock_(clock ? *clock : systemClock_), dataDirectory_(tessaro::test::makeTempDir("tessaro-service"))
{
    auto opened = SqliteStore::open(dataDirectory_ / "service.db");
    if (!opened) {
        ADD_FAILURE() << opened.error();
        return;
    }
    store_ = std::move(opened).value();
    // If no key can be made the key is empty, and the hash check below then decides whether setup
    // goes on.
    accessKey_ = makeAccessKey().value_or("");
    const std::optional<AccessKeyHash> hash = hashNewAccessKey(accessKey_);
    // valueOr(false) counts a store error the same as a refused insert.
    if (!hash || !store_->addAccessKey({"tests", hash->salt, hash->digest, clock_.now(), 0, 0}).valueOr(false)) {
        ADD_FAILURE() << "no access key for the tests";
        return;
    }
    // The folder of published releases is served only when it is there as
    // the service starts.
    std::filesystem::create_directory(dataDirectory_ / ReleaseFolder);
    ServiceServer::Options options;
    options.config = std::move(config);
    // Every reply closes its connection, so that a test sees each request
    // on a connection of its own.
    options.config.keepAliveSeconds = 0;
    options.dataDirectory = dataDirectory_;
    options.hooks = std::move(hooks);
    server_ = std::make_unique<ServiceServer>(*store_, log_, clock_, std::move(options));
    // Port 0 lets the system pick. A result of 0 or less means binding failed, and no serving
    // thread starts.
    port_ = server_->bind("127.0.0.1", 0);
    if (port_ > 0)
        serving_ = std::thread([this] { server_->serve(); });
}

RunningService::~RunningService()
{
    // server_ is null when setup returned early, and serving_ is not joinable when no thread
    // started.
    if (server_)
        server_->stop();
    if (serving_.joinable())
        serving_.join();
}

std::string RunningService::root() const
{
    return "http://127.0.0.1:" + std::to_string(port_);
}

settings::Settings RunningService::clientSettings() const
{
    // Every host the program reads points at this service, and BackupUploadPort takes the bare
    // port number.
    return settings::Settings::parse("[Settings]\nServiceHost=" + root() + "\nBackupHost=" + root()
                                     + "\nFeedbackHost=" + root() + "\nBackupUploadPort=" + std::to_string(port_)
                                     + "\nServiceAccessKey=" + accessKey_ + "\n");
}

} // namespace tessaro::server::test
