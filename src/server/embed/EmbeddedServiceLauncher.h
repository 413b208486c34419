#pragma once

#include "settings/Settings.h"
#include "server/embed/EmbeddedService.h"

#include <memory>
#include <string>
#include <thread>

namespace tessaro::server {

/// How a front end brings up the companion service of its data directory
/// when Settings.ini names no ServiceHost: the service is started (or the
/// running one found) and its address published to the whole process
/// (EmbeddedServiceAddress), so that discovery, feedback and the update
/// check go to it. With ServiceHost set nothing happens.
class EmbeddedServiceLauncher {
public:
    /// Starts it now, on this thread (tessaro-cli). `failure` receives why
    /// it could not, for the user.
    static std::unique_ptr<EmbeddedServiceLauncher> startNow(const settings::Settings& settings, std::string& failure);

    /// Starts it on a thread of its own (the desktop program, whose UI
    /// thread never waits for it): readers that need the address meanwhile
    /// wait for it. A failure is left for the service's own log and
    /// discovery then goes to the configured addresses.
    static std::unique_ptr<EmbeddedServiceLauncher> startInBackground(const settings::Settings& settings);

    /// Stops the service this process owns (if it does) and withdraws the
    /// address.
    ~EmbeddedServiceLauncher();
    EmbeddedServiceLauncher(const EmbeddedServiceLauncher&) = delete;
    EmbeddedServiceLauncher& operator=(const EmbeddedServiceLauncher&) = delete;

    /// The service, once started; null before and after a failed start.
    const EmbeddedService* service() const { return service_.get(); }

private:
    EmbeddedServiceLauncher() = default;
    static EmbeddedService::Options optionsFor();
    std::string run(const EmbeddedService::Options& options);

    std::unique_ptr<EmbeddedService> service_;
    std::thread starter_;
};

} // namespace tessaro::server
