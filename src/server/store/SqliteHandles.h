#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace tessaro::server {

/// An open SQLite database, closed by the destructor.
class SqliteConnection {
public:
    SqliteConnection() = default;
    explicit SqliteConnection(sqlite3* db) : db_(db) {}

    sqlite3* get() const { return db_.get(); }
    explicit operator bool() const { return db_ != nullptr; }
    /// The database's message for its last failure.
    std::string lastError() const;
    /// Runs statements that take no parameters and give no rows. Empty text
    /// on success, else the reason.
    std::string execute(std::string_view sql);

private:
    struct Closer {
        void operator()(sqlite3* db) const;
    };
    std::unique_ptr<sqlite3, Closer> db_;
};

/// One prepared statement, finalized by the destructor. Parameters are
/// numbered from 1, columns from 0, as SQLite counts them.
class SqliteStatement {
public:
    /// Prepares `sql`; ok() tells whether that worked.
    SqliteStatement(const SqliteConnection& db, std::string_view sql);

    bool ok() const { return stmt_ != nullptr; }
    SqliteStatement& bind(int index, std::string_view text);
    SqliteStatement& bind(int index, std::int64_t number);
    SqliteStatement& bindReal(int index, double number);

    /// Makes the statement ready to run again with new parameters.
    SqliteStatement& reset();

    enum class Step { Row, Done, Failed };
    Step step();
    /// Steps to the end; true when no step failed.
    bool run();

    std::string text(int column) const;
    std::int64_t number(int column) const;
    double real(int column) const;
    /// Whether the column holds NULL.
    bool isNull(int column) const;

private:
    struct Finalizer {
        void operator()(sqlite3_stmt* stmt) const;
    };
    std::unique_ptr<sqlite3_stmt, Finalizer> stmt_;
};

} // namespace tessaro::server
