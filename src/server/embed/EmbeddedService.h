#pragma once

#include "platform/DataDirectoryLock.h"
#include "server/ServiceClock.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <variant>

namespace tessaro::server {

class ScrapeScheduler;
class StoreRetention;
class ServiceLog;
class ServiceServer;
class ServiceStore;

/// The companion service run inside the program (the desktop or
/// tessaro-cli) for one data directory. The first process to take the data
/// directory's lock owns it: it opens "service.db" there, serves on a free
/// loopback port, writes that port to "service.port" and runs the service's
/// background work until it is destroyed. Any other process on the same
/// data directory uses the owner's service through the port file and never
/// starts a second one.
class EmbeddedService {
public:
    struct Options {
        std::filesystem::path dataDirectory;
        /// The service's own keys (ServiceConfig) are read from here.
        std::filesystem::path settingsFile;
        /// How long a process that did not win the lock waits for the
        /// owner's port file to name a service that answers.
        std::chrono::milliseconds ownerWait = std::chrono::seconds(10);
        /// The one clock every part of an owned service runs on.
        std::shared_ptr<ServiceClock> clock = std::make_shared<SystemClock>();
    };

    /// Owns or finds the data directory's service. A failure is the reason,
    /// for the user.
    static std::variant<std::unique_ptr<EmbeddedService>, std::string> start(const Options& options);

    /// Stops an owned service: the port file goes first, so no newcomer
    /// finds it, then the background work and the listener (requests in
    /// flight are finished), and the lock last.
    ~EmbeddedService();
    EmbeddedService(const EmbeddedService&) = delete;
    EmbeddedService& operator=(const EmbeddedService&) = delete;

    /// "http://127.0.0.1:PORT".
    std::string root() const;
    int port() const { return port_; }
    /// The access key the service takes (made at its start, handed over in
    /// the port file); empty when the owner's port file named none.
    const std::string& accessKey() const { return accessKey_; }
    /// The name uploads with that key are logged and kept under. It holds a
    /// blank, so no key made with `keys add` can bear it.
    static constexpr std::string_view KeyName = "this program";
    /// Whether this process runs the service (false: another process does).
    bool ownsService() const { return lock_.has_value(); }

private:
    EmbeddedService() = default;
    std::optional<std::string> serve(const Options& options);
    // The work that runs beside the listener in the owner: the scrape
    // scheduler, whose hooks the listener was given when it was made.
    bool startBackgroundWork();
    void stopBackgroundWork();

    std::filesystem::path dataDirectory_;
    std::optional<platform::DataDirectoryLock> lock_;
    int port_ = 0;
    std::string accessKey_;
    // The owner's parts, in the order they are made.
    std::shared_ptr<ServiceClock> clock_;
    std::ofstream logFile_;
    std::unique_ptr<ServiceLog> log_;
    std::unique_ptr<ServiceStore> store_;
    // Made before the listener, which calls its hooks, and ended after it.
    std::unique_ptr<ScrapeScheduler> scheduler_;
    std::unique_ptr<StoreRetention> retention_;
    std::unique_ptr<ServiceServer> server_;
    std::thread listener_;
};

} // namespace tessaro::server
