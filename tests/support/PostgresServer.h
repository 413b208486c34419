#pragma once

// Debian's PostgreSQL server (/usr/lib/postgresql/<version>/bin) run for the
// tests on 127.0.0.1 from a cluster made in a temporary directory, with
// trust authentication for the user "tessaro". PostgreSQL refuses to run as
// root, so under root the cluster belongs to, and the server runs as, the
// "postgres" user (else "nobody"). A server that cannot be started is a
// test failure, never a skip: running() and error() say why.

#include "support/ChildProcess.h"

#include <filesystem>
#include <memory>
#include <string>

namespace tessaro::test {

class PostgresServer {
public:
    PostgresServer();
    // Stops the server (fast shutdown) and removes its directory.
    ~PostgresServer();
    PostgresServer(const PostgresServer&) = delete;
    PostgresServer& operator=(const PostgresServer&) = delete;

    bool running() const { return server_ != nullptr; }
    // Why the server is not running.
    const std::string& error() const { return error_; }
    int port() const { return port_; }

    // "postgresql://tessaro@127.0.0.1:PORT/NAME".
    std::string url(const std::string& database) const;
    // Creates a new, empty database and gives its URL; empty text (and a
    // test failure) when that does not work.
    std::string freshDatabase();

private:
    bool start();
    // Makes the cluster in `data`: a copy of a template cluster kept in the
    // temporary directory for this server version and owner, made by the
    // first test process that needs one, since initdb costs about a second
    // of processor time and copying its result a tenth of that.
    bool makeCluster(const std::filesystem::path& data);
    bool initCluster(const std::filesystem::path& data);
    // The command line that runs `program` as the cluster's owner.
    std::vector<std::string> asOwner(const std::filesystem::path& program, std::vector<std::string> args) const;

    std::filesystem::path binDir_;
    std::filesystem::path dir_;
    std::string owner_; // empty when the tests do not run as root
    int port_ = 0;
    int databases_ = 0;
    std::unique_ptr<ChildProcess> server_;
    std::string error_;
};

// One server for the whole test executable, started at the first call.
PostgresServer& sharedPostgresServer();

} // namespace tessaro::test
