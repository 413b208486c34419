/*
 * Starts a throwaway PostgreSQL server for the tests. The constructor picks the newest installed
 * server binaries, makes a temporary directory (handed to the service account when run as root),
 * fills it with a cluster copied from a shared template or made by initdb, and then tries up to
 * three times to start the server. Every command that touches the cluster goes through asOwner(),
 * which wraps it in setpriv under root. Each failing step sets error_ and leaves server_ null,
 * which running() reports and freshDatabase() turns into a test failure.
 */
#include "support/PostgresServer.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <sys/file.h>
#include <cstdlib>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace tessaro::test {

namespace {

constexpr const char* User = "tessaro";
constexpr const char* SetPriv = "/usr/bin/setpriv";

// The newest server version Debian has installed.
std::filesystem::path serverBinDir()
{
    std::error_code ec;
    std::filesystem::path best;
    int bestVersion = -1;
    for (const auto& entry : std::filesystem::directory_iterator("/usr/lib/postgresql", ec)) {
        const std::string name = entry.path().filename().string();
        // A directory named "16" gives 16; a name that is not a number gives 0, which still beats
        // the starting -1 if it holds a server binary.
        const int version = std::atoi(name.c_str());
        if (version > bestVersion && std::filesystem::exists(entry.path() / "bin" / "postgres", ec)) {
            bestVersion = version;
            best = entry.path() / "bin";
        }
    }
    return best;
}

} // namespace

PostgresServer::PostgresServer() : binDir_(serverBinDir())
{
    if (binDir_.empty()) {
        error_ = "no PostgreSQL server under /usr/lib/postgresql (scripts/setup installs it)";
        return;
    }
    if (::geteuid() == 0)
        owner_ = ::getpwnam("postgres") ? "postgres" : "nobody";
    dir_ = makeTempDir("tessaro-postgres");
    if (!owner_.empty()) {
        const passwd* account = ::getpwnam(owner_.c_str());
        // initdb and postgres run as the owner and must be able to write into this directory.
        if (!account || ::chown(dir_.c_str(), account->pw_uid, account->pw_gid) != 0) {
            error_ = "cannot hand " + dir_.string() + " to " + owner_;
            return;
        }
    }
    if (!makeCluster(dir_ / "data"))
        return;
    // Each start() takes a new port, so another try helps when a port found free was taken before
    // the server bound it.
    for (int attempt = 0; attempt < 3 && !running(); ++attempt)
        start();
}

PostgresServer::~PostgresServer()
{
    if (server_) {
        // SIGINT is the fast shutdown: open connections are ended, not waited for.
        server_->sendSignal(SIGINT);
        // The wait is bounded so that a server that does not stop cannot hang the test process at
        // exit.
        server_->wait(std::chrono::seconds(20));
        server_.reset();
    }
}

bool PostgresServer::initCluster(const std::filesystem::path& data)
{
    std::vector<std::string> initdb =
        asOwner(binDir_ / "initdb",
                {"-D", data.string(), "-A", "trust", "-U", User, "-E", "UTF8", "--locale=C.UTF-8", "--no-sync"});
    // runChild() takes the program and its arguments separately, so the first word of the command
    // line is split off.
    const std::string program = initdb.front();
    initdb.erase(initdb.begin());
    const ChildResult made = runChild(program, initdb);
    if (made.exitCode != 0) {
        error_ = "initdb failed: " + made.err + made.out;
        return false;
    }
    return true;
}

bool PostgresServer::makeCluster(const std::filesystem::path& data)
{
    std::error_code ec;
    // The template is kept per server version and per owner, since a cluster must belong to the
    // user who runs the server.
    const std::string owner = owner_.empty() ? std::to_string(::geteuid()) : owner_;
    const std::filesystem::path base =
        std::filesystem::temp_directory_path(ec)
        / ("tessaro-postgres-template-" + binDir_.parent_path().filename().string() + "-" + owner);
    const std::filesystem::path ready = base / "ready";
    {
        // One process makes the template while the others wait for it.
        const int lock = ::open((base.string() + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        // If the lock file cannot be opened, the template is checked and made without the lock.
        if (lock >= 0)
            ::flock(lock, LOCK_EX);
        // "ready" is written only after initdb succeeds, so a half-made template left by a process
        // that died is removed and made again.
        if (!std::filesystem::exists(ready, ec)) {
            std::filesystem::remove_all(base, ec);
            std::filesystem::create_directories(base, ec);
            if (!owner_.empty()) {
                const passwd* account = ::getpwnam(owner_.c_str());
                if (account && ::chown(base.c_str(), account->pw_uid, account->pw_gid) != 0)
                    ec = std::make_error_code(std::errc::operation_not_permitted);
            }
            if (!ec && initCluster(base / "data"))
                std::ofstream(ready) << "made by initdb\n";
        }
        if (lock >= 0)
            ::close(lock);
    }
    if (std::filesystem::exists(ready, ec)) {
        // cp -a keeps the modes, and the copy runs as the owner so that the new data directory
        // belongs to that owner.
        std::vector<std::string> copy = asOwner("/bin/cp", {"-a", (base / "data").string(), data.string()});
        const std::string program = copy.front();
        copy.erase(copy.begin());
        if (runChild(program, copy).exitCode == 0)
            return true;
        // A partial copy is removed so that initdb below starts from a directory that does not
        // exist.
        std::filesystem::remove_all(data, ec);
    }
    // Without a template (an unwritable temporary directory, say) the cluster
    // is made here.
    return initCluster(data);
}

std::vector<std::string> PostgresServer::asOwner(const std::filesystem::path& program,
                                                 std::vector<std::string> args) const
{
    std::vector<std::string> line;
    const std::string path = program.string();
    if (owner_.empty()) {
        line.push_back(path);
    } else {
        line = {SetPriv, "--reuid=" + owner_, "--regid=" + owner_, "--init-groups", "--", path};
    }
    line.insert(line.end(), args.begin(), args.end());
    return line;
}

bool PostgresServer::start()
{
    port_ = freeLoopbackPort();
    std::vector<std::string> line =
        asOwner(binDir_ / "postgres",
                {"-D", (dir_ / "data").string(), "-h", "127.0.0.1", "-p", std::to_string(port_), "-k", dir_.string(),
                 "-F", "-c", "fsync=off", "-c", "full_page_writes=off", "-c", "max_connections=200"});
    const std::string program = line.front();
    line.erase(line.begin());
    auto server =
        std::make_unique<ChildProcess>(program, line, std::map<std::string, std::string>{}, dir_ / "server.log");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
        // Checked on every poll, so a server that died at start ends the loop at once instead of
        // after 30 seconds.
        if (server->hasEnded()) {
            error_ = "the PostgreSQL server ended at start: " + server->output();
            return false;
        }
        const ChildResult ready = runChild((binDir_ / "pg_isready").string(),
                                           {"-h", "127.0.0.1", "-p", std::to_string(port_), "-U", User, "-q"});
        if (ready.exitCode == 0) {
            // server_ is set only once the server accepts connections, so running() never reports
            // a server that is still starting.
            server_ = std::move(server);
            error_.clear();
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    error_ = "the PostgreSQL server did not become ready: " + server->output();
    return false;
}

std::string PostgresServer::url(const std::string& database) const
{
    return "postgresql://" + std::string(User) + "@127.0.0.1:" + std::to_string(port_) + "/" + database;
}

std::string PostgresServer::freshDatabase()
{
    if (!running()) {
        ADD_FAILURE() << "PostgreSQL is not running: " << error_;
        return {};
    }
    // Process 4321 on its third call gets "test_4321_3"; the counter keeps each database in the
    // process new.
    const std::string name = "test_" + std::to_string(::getpid()) + "_" + std::to_string(++databases_);
    const ChildResult made =
        runChild((binDir_ / "createdb").string(), {"-h", "127.0.0.1", "-p", std::to_string(port_), "-U", User, name});
    if (made.exitCode != 0) {
        ADD_FAILURE() << "createdb failed: " << made.err;
        return {};
    }
    return url(name);
}

PostgresServer& sharedPostgresServer()
{
    // A function-local static is built once, even with concurrent first calls, and destroyed at
    // program exit, which stops the server.
    static PostgresServer server;
    return server;
}

} // namespace tessaro::test
