/*
 * Starts a system proxy program as a child process on a free loopback port and tells a test
 * whether it can be used. The constructor finds the program and either writes a tinyproxy config
 * file or builds microsocks arguments. It then starts the child with its output sent to a file in
 * its own temporary directory and polls the port until it accepts connections. Each failure
 * returns early with reason_ set and process_ left null, which running() reports.
 */
#include "support/ProxyProcess.h"

#include "support/FileBytes.h"
#include "support/TestEnvironment.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

namespace tessaro::test {

namespace {

// Only these fixed directories are searched, not PATH; an empty result means none of them holds an
// executable file of that name.
std::string findProgram(const std::string& name)
{
    for (const char* dir : {"/usr/bin", "/usr/sbin", "/usr/local/bin", "/bin", "/sbin"}) {
        const std::filesystem::path candidate = std::filesystem::path(dir) / name;
        if (access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return {};
}

sockaddr_in loopback(int port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port is narrowed to 16 bits before the byte swap, so only values from 1 to 65535 keep
    // their meaning.
    address.sin_port = htons(static_cast<uint16_t>(port));
    return address;
}


// Tests for a listener with a full connect that is closed at once; no data is sent, and a failed
// socket counts as not accepting.
bool accepts(int port)
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    sockaddr_in address = loopback(port);
    const bool ok = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return ok;
}

} // namespace

ProxyProcess::ProxyProcess(Kind kind, const Options& options) : dir_(makeTempDir("tessaro-proxy"))
{
    const std::string program = kind == Kind::Http ? "tinyproxy" : "microsocks";
    const std::string path = findProgram(program);
    if (path.empty()) {
        reason_ = program + " is not installed (scripts/setup installs it)";
        return;
    }
    // This is set before the port check, so any later failure makes TESSARO_REQUIRE_PROXY fail the
    // test rather than skip it.
    installed_ = true;
    port_ = freeLoopbackPort();
    if (dir_.empty() || port_ <= 0) {
        reason_ = "no temporary directory or free port for " + program;
        // The port is reset so running() is false even when a port was found but the directory was
        // missing.
        port_ = -1;
        return;
    }
    std::vector<std::string> arguments;
    if (kind == Kind::Http) {
        const auto config = dir_ / "tinyproxy.conf";
        std::ofstream out(config);
        out << "Port " << port_ << "\n"
            << "Listen 127.0.0.1\n"
            << "Allow 127.0.0.1\n"
            << "Timeout 30\n"
            << "MaxClients 32\n"
            << "LogFile \"" << (dir_ / "proxy.log").string() << "\"\n"
            << "LogLevel Info\n";
        // BasicAuth is written only for a non-empty user; the password goes in as it stands, even
        // when empty.
        if (!options.user.empty())
            out << "BasicAuth " << options.user << " " << options.password << "\n";
        for (int connectPort : options.connectPorts)
            out << "ConnectPort " << connectPort << "\n";
        out.close();
        // -d: stay in the foreground, so the pid is the proxy's own.
        arguments.insert(arguments.end(), {"-d", "-c", config.string()});
    } else {
        arguments.insert(arguments.end(), {"-i", "127.0.0.1", "-p", std::to_string(port_)});
        if (!options.user.empty())
            arguments.insert(arguments.end(), {"-u", options.user, "-P", options.password});
    }
    // The proxy's output goes to a file: tinyproxy's own children would hold
    // a pipe open after it ends.
    process_ =
        std::make_unique<ChildProcess>(path, arguments, std::map<std::string, std::string>{}, dir_ / "output.log");
    if (!process_->started()) {
        process_.reset();
        reason_ = "could not start " + program;
        return;
    }
    // A started child may not be listening yet, so the port is polled before the proxy counts as
    // running.
    if (!waitUntilAccepting()) {
        // The log is read into the reason before the child is released, so the failure message
        // carries what the proxy wrote.
        reason_ = program + " did not accept connections on port " + std::to_string(port_) + "; log: " + log();
        process_.reset();
    }
}

bool ProxyProcess::waitUntilAccepting()
{
    // The port is polled every 20 ms for up to 5 seconds, about 250 probes, stopping early once
    // the child has ended because it can then never accept.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < deadline) {
        if (accepts(port_))
            return true;
        if (process_->hasEnded())
            return false; // its log says why
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

ProxyProcess::~ProxyProcess()
{
    if (process_)
        process_->stop();
}

std::string ProxyProcess::log() const
{
    return readBytes(dir_ / "output.log") + readBytes(dir_ / "proxy.log");
}

} // namespace tessaro::test
