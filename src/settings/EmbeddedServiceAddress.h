#pragma once

#include <chrono>
#include <stop_token>
#include <string>

namespace tessaro::settings {

class Settings;

// Where this process finds the companion service it runs itself (or found
// running for its data directory) when Settings.ini names no ServiceHost.
// One value for the whole process: the front end announces the start, the
// start publishes the address, and every reader (Settings, the service
// client) follows it. Any thread may call these at any time.

/// Whether `settings` leave the service to the one the process runs itself:
/// ServiceHost is unset, blank or at its placeholder. Settings::serviceHost()
/// and feedbackHost() then give the published address once there is one.
bool followsEmbeddedService(const Settings& settings);

/// A start is under way: awaitEmbeddedService() waits for its outcome.
void expectEmbeddedService();
/// The service answers at `root` ("http://127.0.0.1:PORT") and takes the
/// access key `accessKey` (empty: none is known).
void publishEmbeddedService(std::string root, std::string accessKey = {});
/// The start failed, or the service has stopped: readers fall back to the
/// configured addresses.
void abandonEmbeddedService();

/// The published root; empty while none is (also while a start is under way).
std::string embeddedServiceRoot();
/// The access key of the published service; empty while none is published.
std::string embeddedServiceKey();
/// The published root, waiting while a start is under way, at most `limit`
/// or until `stop`. Empty at once when no start was announced.
std::string awaitEmbeddedService(std::stop_token stop = {},
                                 std::chrono::milliseconds limit = std::chrono::seconds(30));

} // namespace tessaro::settings
