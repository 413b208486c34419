#pragma once

// The companion service running in the test process on a loopback port,
// on a SQLite store in a fresh data directory, as the protocol tests use it.

#include "settings/Settings.h"
#include "server/ServiceClock.h"
#include "server/ServiceConfig.h"
#include "server/ServiceLog.h"
#include "server/http/ServiceServer.h"
#include "server/store/ServiceStore.h"

#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

namespace tessaro::server::test {

class RunningService {
public:
    // On `clock` when given (it must outlive the service), else on the system's.
    explicit RunningService(ServiceConfig config = {}, ServiceHooks hooks = {}, ServiceClock* clock = nullptr);
    ~RunningService();

    bool running() const { return port_ > 0; }
    ServiceStore& store() { return *store_; }
    ServiceServer& server() { return *server_; }
    ServiceClock& clock() { return clock_; }
    const std::filesystem::path& dataDirectory() const { return dataDirectory_; }
    // "http://127.0.0.1:PORT".
    std::string root() const;
    int port() const { return port_; }
    // The program's settings with every host of the service pointing here,
    // and the access key the service made for them.
    settings::Settings clientSettings() const;
    // The key "tests", made in the store at the start, and the header line
    // that presents it.
    const std::string& accessKey() const { return accessKey_; }
    std::string authorization() const { return "Authorization: Bearer " + accessKey_; }
    std::string log() const { return logText_.str(); }

private:
    SystemClock systemClock_;
    ServiceClock& clock_;
    std::filesystem::path dataDirectory_;
    std::unique_ptr<ServiceStore> store_;
    std::ostringstream logText_;
    ServiceLog log_{logText_};
    std::unique_ptr<ServiceServer> server_;
    int port_ = 0;
    std::string accessKey_;
    std::thread serving_;
};

} // namespace tessaro::server::test
