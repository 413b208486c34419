#pragma once

#include "server/store/SqlConnection.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>

struct pg_conn;
struct pg_result;

namespace tessaro::server {

/// Where the server's notices and warnings go (one line each, without its
/// line break); empty: the library writes them to standard error.
using PgNotices = std::function<void(std::string_view notice)>;

/// One connection to a PostgreSQL server, closed by the destructor.
class PgConnection final : public SqlConnection {
public:
    /// Connects with a libpq connection string or postgresql:// URL; ok()
    /// tells whether that worked. The server's notices go to `notices`.
    explicit PgConnection(const std::string& conninfo, PgNotices notices = {});
    ~PgConnection() override;
    PgConnection(const PgConnection&) = delete;
    PgConnection& operator=(const PgConnection&) = delete;

    bool ok() const;
    /// The server's or the library's message for the last failure, on one line.
    std::string lastError() const;

    /// The statement's parameters are numbered ($1, $2 …); their values go
    /// apart from the statement, as text, so none is ever read as SQL.
    std::unique_ptr<SqlStatement> prepare(std::string_view statement) override;
    std::string run(std::string_view statements) override;
    /// Connects again when the connection was lost.
    std::string reopen() override;

private:
    static void passNotice(void* self, const char* message);

    pg_conn* conn_;
    PgNotices notices_;
};

/// A statement of a PostgreSQL connection. A run brings all its rows at once.
class PgStatement final : public SqlStatement {
public:
    PgStatement(pg_conn* conn, std::string_view statement) : conn_(conn), statement_(statement) {}
    ~PgStatement() override;
    PgStatement(const PgStatement&) = delete;
    PgStatement& operator=(const PgStatement&) = delete;

    bool execute(std::span<const SqlValue> parameters) override;
    using SqlStatement::execute;
    bool next() override;

    std::string text(int column) const override;
    std::int64_t number(int column) const override;
    double real(int column) const override;
    bool isNull(int column) const override;

    std::int64_t changes() const override;
    const std::string& error() const override { return error_; }

private:
    void clear();

    pg_conn* conn_;
    std::string statement_;
    pg_result* result_ = nullptr;
    int row_ = -1;
    std::string error_;
};

} // namespace tessaro::server
