#include "server/embed/EmbeddedServiceLauncher.h"

#include "app/DataDirectory.h"
#include "app/EmbeddedServiceAddress.h"

namespace tessaro::server {

EmbeddedService::Options EmbeddedServiceLauncher::optionsFor()
{
    EmbeddedService::Options options;
    options.dataDirectory = app::dataDirectory();
    options.settingsFile = app::Settings::settingsFilePath();
    return options;
}

std::string EmbeddedServiceLauncher::run(const EmbeddedService::Options& options)
{
    auto started = EmbeddedService::start(options);
    if (auto* failure = std::get_if<std::string>(&started)) {
        app::abandonEmbeddedService();
        return *failure;
    }
    service_ = std::move(std::get<std::unique_ptr<EmbeddedService>>(started));
    app::publishEmbeddedService(service_->root());
    return {};
}

std::unique_ptr<EmbeddedServiceLauncher> EmbeddedServiceLauncher::startNow(const app::Settings& settings,
                                                                           std::string& failure)
{
    if (!app::followsEmbeddedService(settings))
        return nullptr;
    std::unique_ptr<EmbeddedServiceLauncher> launcher(new EmbeddedServiceLauncher());
    app::expectEmbeddedService();
    failure = launcher->run(optionsFor());
    return launcher;
}

std::unique_ptr<EmbeddedServiceLauncher> EmbeddedServiceLauncher::startInBackground(const app::Settings& settings)
{
    if (!app::followsEmbeddedService(settings))
        return nullptr;
    std::unique_ptr<EmbeddedServiceLauncher> launcher(new EmbeddedServiceLauncher());
    // Announced before the thread runs, so that no reader misses the start.
    app::expectEmbeddedService();
    // The data directory is chosen here: it may create the folder.
    launcher->starter_ = std::thread([self = launcher.get(), options = optionsFor()] { self->run(options); });
    return launcher;
}

EmbeddedServiceLauncher::~EmbeddedServiceLauncher()
{
    if (starter_.joinable())
        starter_.join();
    app::abandonEmbeddedService();
    service_.reset();
}

} // namespace tessaro::server
