#pragma once

#include "server/store/SqlConnection.h"

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace tessaro::server {

/// An open SQLite database, closed by the destructor.
class SqliteConnection final : public SqlConnection {
public:
    /// Opens the database file at `path`, which must exist, for reading and
    /// writing, for one thread at a time. Null when it cannot be opened;
    /// `why` says why then.
    static std::unique_ptr<SqliteConnection> open(const std::filesystem::path& path, std::string& why);
    ~SqliteConnection() override;
    SqliteConnection(const SqliteConnection&) = delete;
    SqliteConnection& operator=(const SqliteConnection&) = delete;

    sqlite3* get() const { return db_; }
    /// The database's message for its last failure.
    std::string lastError() const;

    std::unique_ptr<SqlStatement> prepare(std::string_view statement) override;
    std::string run(std::string_view statements) override;
    /// A file is never lost: nothing to do.
    std::string reopen() override { return {}; }

private:
    explicit SqliteConnection(sqlite3* db) : db_(db) {}
    sqlite3* db_;
};

/// One prepared statement, finalized by the destructor. Its first step
/// runs in execute(), so that a write is done, or has failed, when execute()
/// returns.
class SqliteStatement final : public SqlStatement {
public:
    SqliteStatement(sqlite3* db, std::string_view statement);
    ~SqliteStatement() override;
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    bool execute(std::span<const SqlValue> parameters) override;
    using SqlStatement::execute;
    bool next() override;

    std::string text(int column) const override;
    std::int64_t number(int column) const override;
    double real(int column) const override;
    bool isNull(int column) const override;

    std::int64_t changes() const override { return changes_; }
    const std::string& error() const override { return error_; }

private:
    // One step: true on a row; at the end or on a failure (kept) false.
    bool step();

    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
    bool rowWaiting_ = false; // execute() stepped onto a row next() has not given yet
    bool ended_ = true;
    std::int64_t changes_ = 0;
    std::string error_;
};

} // namespace tessaro::server
