#pragma once

#include "server/ServiceSettings.h"

#include <filesystem>
#include <string>
#include <vector>

namespace tessaro::server {

class ServiceLog;
class ServiceServer;

/// The settings whose change a reload cannot apply (the listener's threads
/// and keep-alive time, the lease, the scraping, the program's hosts and push
/// limits), named as keys, for the settings going from `before` to `after`.
std::vector<std::string> settingsNeedingRestart(const ServiceSettings& before, const ServiceSettings& after);

/// SIGHUP: reads `file` again. A file --check-config would refuse is not
/// applied at all (the log says why and that the old settings stay); else
/// `server` takes the request settings (ServiceServer::reconfigure),
/// `current` becomes the new file, and the keys that wait for a restart are
/// logged.
void reloadSettings(const std::filesystem::path& file, ServiceSettings& current, ServiceServer& server,
                    ServiceLog& log);

} // namespace tessaro::server
