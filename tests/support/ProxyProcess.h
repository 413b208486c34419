#pragma once

#include "support/ChildProcess.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace tessaro::test {

// A real proxy from the system, started on a free loopback port for one test
// and stopped when the object goes: tinyproxy as an HTTP proxy (forwarding
// and CONNECT, optionally with basic credentials) or microsocks as a SOCKS5
// proxy. When the program is missing or does not come up, running() is false
// and unavailableReason() says why.
class ProxyProcess {
public:
    enum class Kind { Http, Socks5 };

    struct Options {
        std::string user, password;    // required credentials when the user is non-empty
        std::vector<int> connectPorts; // tinyproxy: CONNECT allowed to these only; empty: any
    };

    ProxyProcess(Kind kind, const Options& options);
    explicit ProxyProcess(Kind kind) : ProxyProcess(kind, Options{}) {}
    ~ProxyProcess();
    ProxyProcess(const ProxyProcess&) = delete;
    ProxyProcess& operator=(const ProxyProcess&) = delete;

    // Whether the proxy program is on this machine at all.
    bool installed() const { return installed_; }
    bool running() const { return process_ && port_ > 0; }
    const std::string& unavailableReason() const { return reason_; }
    int port() const { return port_; }
    // "127.0.0.1:PORT", the form the request operations take.
    std::string address() const { return "127.0.0.1:" + std::to_string(port_); }
    // What the proxy wrote to its log, for failure messages.
    std::string log() const;

private:
    bool waitUntilAccepting();

    std::filesystem::path dir_;
    std::unique_ptr<ChildProcess> process_; // null when not running
    int port_ = -1;
    std::string reason_;
    bool installed_ = false;
};

// In a GoogleTest test: skips it when the proxy program is not installed,
// saying which program, and fails it when the program is there but the
// proxy did not come up.
#define TESSARO_REQUIRE_PROXY(proxy)                                   \
    do {                                                               \
        if (!(proxy).installed())                                      \
            GTEST_SKIP() << (proxy).unavailableReason();               \
        ASSERT_TRUE((proxy).running()) << (proxy).unavailableReason(); \
    } while (false)

} // namespace tessaro::test
