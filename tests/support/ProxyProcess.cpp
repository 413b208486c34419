#include "support/ProxyProcess.h"

#include "support/TestEnvironment.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <thread>

extern char** environ;

namespace tessaro::test {

namespace {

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
    address.sin_port = htons(static_cast<uint16_t>(port));
    return address;
}

// A port the system just handed out and released; the proxy binds it a
// moment later.
int freePort()
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    sockaddr_in address = loopback(0);
    socklen_t length = sizeof address;
    int port = -1;
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0
        && getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    close(fd);
    return port;
}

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

ProxyProcess::ProxyProcess(Kind kind, const Options& options)
    : dir_(makeTempDir("tessaro-proxy"))
{
    const std::string program = kind == Kind::Http ? "tinyproxy" : "microsocks";
    const std::string path = findProgram(program);
    if (path.empty()) {
        reason_ = program + " is not installed (scripts/setup installs it)";
        return;
    }
    port_ = freePort();
    if (dir_.empty() || port_ <= 0) {
        reason_ = "no temporary directory or free port for " + program;
        port_ = -1;
        return;
    }
    std::vector<std::string> arguments{path};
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
    if (!launch(arguments)) {
        reason_ = "could not start " + program;
        return;
    }
    if (!waitUntilAccepting()) {
        reason_ = program + " did not accept connections on port " + std::to_string(port_) + "; log: " + log();
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
            pid_ = -1;
        }
    }
}

bool ProxyProcess::launch(const std::vector<std::string>& arguments)
{
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    const std::string output = (dir_ / "output.log").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    const int failed = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0)
        pid_ = -1;
    return pid_ > 0;
}

bool ProxyProcess::waitUntilAccepting()
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < deadline) {
        if (accepts(port_))
            return true;
        if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
            pid_ = -1;  // it exited; its log says why
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

ProxyProcess::~ProxyProcess()
{
    if (pid_ <= 0)
        return;
    kill(pid_, SIGTERM);
    for (int waited = 0; waited < 200; ++waited) {
        if (waitpid(pid_, nullptr, WNOHANG) == pid_)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
}

std::string ProxyProcess::log() const
{
    std::string text;
    for (const char* name : {"output.log", "proxy.log"}) {
        std::ifstream in(dir_ / name, std::ios::binary);
        text.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return text;
}

} // namespace tessaro::test
