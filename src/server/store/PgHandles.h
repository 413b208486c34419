#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct pg_conn;
struct pg_result;

namespace tessaro::server {

/// The result of one PostgreSQL command, cleared by the destructor.
class PgResult {
public:
    PgResult() = default;
    PgResult(pg_result* result, std::string error);

    /// Whether the command succeeded (with or without rows).
    bool ok() const { return error_.empty(); }
    const std::string& error() const { return error_; }
    int rows() const;
    std::string text(int row, int column) const;
    std::int64_t number(int row, int column) const;
    double real(int row, int column) const;
    bool isNull(int row, int column) const;
    /// The number of rows an INSERT, UPDATE or DELETE changed.
    std::int64_t affected() const;

private:
    struct Clearer {
        void operator()(pg_result* result) const;
    };
    std::unique_ptr<pg_result, Clearer> result_;
    std::string error_;
};

/// One connection to a PostgreSQL server, closed by the destructor.
class PgConnection {
public:
    /// Connects with a libpq connection string or postgresql:// URL.
    explicit PgConnection(const std::string& conninfo);

    bool ok() const;
    /// The server's or the library's message for the last failure, on one line.
    std::string lastError() const;
    /// Reconnects when the connection was lost; true when it is usable.
    bool ensureOpen();

    /// Runs one statement with text parameters ($1, $2 …); the values go
    /// apart from the statement, so none is ever read as SQL.
    PgResult execute(std::string_view statement, const std::vector<std::string>& parameters = {});

private:
    struct Finisher {
        void operator()(pg_conn* conn) const;
    };
    std::unique_ptr<pg_conn, Finisher> conn_;
};

} // namespace tessaro::server
