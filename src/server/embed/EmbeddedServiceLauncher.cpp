/*
 * Starts the embedded service for a front end and publishes its address to the process through the
 * settings calls. startNow runs the start on the calling thread and startInBackground on a thread
 * the launcher owns. Both announce the coming start before run either publishes the root and key
 * or withdraws the announcement. The destructor joins that thread before withdrawing the address
 * and destroying the service.
 */
#include "server/embed/EmbeddedServiceLauncher.h"

#include "platform/DataDirectory.h"
#include "settings/EmbeddedServiceAddress.h"

namespace tessaro::server {

EmbeddedService::Options EmbeddedServiceLauncher::optionsFor()
{
    EmbeddedService::Options options;
    options.dataDirectory = platform::dataDirectory();
    options.settingsFile = settings::Settings::settingsFilePath();
    return options;
}

// An empty result means success. Otherwise the reason from start is returned, and the announcement
// the caller made is withdrawn.
std::string EmbeddedServiceLauncher::run(const EmbeddedService::Options& options)
{
    auto started = EmbeddedService::start(options);
    if (auto* failure = std::get_if<std::string>(&started)) {
        settings::abandonEmbeddedService();
        return *failure;
    }
    service_ = std::move(std::get<std::unique_ptr<EmbeddedService>>(started));
    settings::publishEmbeddedService(service_->root(), service_->accessKey());
    return {};
}

std::unique_ptr<EmbeddedServiceLauncher> EmbeddedServiceLauncher::startNow(const settings::Settings& settings,
                                                                           std::string& failure)
{
    if (!settings::followsEmbeddedService(settings))
        return nullptr;
    std::unique_ptr<EmbeddedServiceLauncher> launcher(new EmbeddedServiceLauncher());
    settings::expectEmbeddedService();
    failure = launcher->run(optionsFor());
    return launcher;
}

std::unique_ptr<EmbeddedServiceLauncher> EmbeddedServiceLauncher::startInBackground(const settings::Settings& settings)
{
    if (!settings::followsEmbeddedService(settings))
        return nullptr;
    std::unique_ptr<EmbeddedServiceLauncher> launcher(new EmbeddedServiceLauncher());
    // Announced before the thread runs, so that no reader misses the start.
    settings::expectEmbeddedService();
    // The data directory is chosen here: it may create the folder.
    launcher->starter_ = std::thread([self = launcher.get(), options = optionsFor()] { self->run(options); });
    return launcher;
}

EmbeddedServiceLauncher::~EmbeddedServiceLauncher()
{
    // Joined first, because the thread writes service_ through a raw pointer to this launcher; it
    // must end before service_ is reset or the launcher is freed.
    if (starter_.joinable())
        starter_.join();
    settings::abandonEmbeddedService();
    service_.reset();
}

} // namespace tessaro::server
