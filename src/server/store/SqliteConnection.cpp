/*
 * Implements SqlConnection and SqlStatement over one SQLite handle. A statement is prepared once
 * and may be run many times. Each execute() resets it, binds its parameters by position, and takes
 * the first step, so a write is finished or has failed when execute() returns. Rows are then read
 * through next(), the first of them being the one execute() already reached. Errors are kept as
 * SQLite's message text, in error_ for statements and through lastError() for the connection.
 */
#include "server/store/SqliteConnection.h"

#include <sqlite3.h>

namespace tessaro::server {

std::unique_ptr<SqliteConnection> SqliteConnection::open(const std::filesystem::path& path, std::string& why)
{
    sqlite3* raw = nullptr;
    const int opened = sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    // The handle is wrapped before the result is checked, so a failed open still closes whatever
    // handle SQLite returned.
    std::unique_ptr<SqliteConnection> db(new SqliteConnection(raw));
    if (opened != SQLITE_OK) {
        why = "cannot open " + path.string() + ": " + db->lastError();
        return nullptr;
    }
    return db;
}

SqliteConnection::~SqliteConnection()
{
    sqlite3_close_v2(db_);
}

std::string SqliteConnection::lastError() const
{
    return db_ ? sqlite3_errmsg(db_) : "out of memory";
}

std::unique_ptr<SqlStatement> SqliteConnection::prepare(std::string_view statement)
{
    return std::make_unique<SqliteStatement>(db_, statement);
}

std::string SqliteConnection::run(std::string_view statements)
{
    const std::string text(statements);
    char* message = nullptr;
    // sqlite3_exec runs every statement in the text in turn and stops at the first failure; its
    // message, allocated by SQLite, is preferred over the handle's last error.
    if (sqlite3_exec(db_, text.c_str(), nullptr, nullptr, &message) == SQLITE_OK)
        return {};
    std::string why = message ? message : lastError();
    sqlite3_free(message);
    return why;
}

SqliteStatement::SqliteStatement(sqlite3* db, std::string_view statement) : db_(db)
{
    // On failure the message stays in error_ and stmt_ stays null, so every execute() returns
    // false with that message still readable.
    if (sqlite3_prepare_v2(db_, statement.data(), static_cast<int>(statement.size()), &stmt_, nullptr) != SQLITE_OK) {
        error_ = sqlite3_errmsg(db_);
        sqlite3_finalize(stmt_);
        stmt_ = nullptr;
    }
}

SqliteStatement::~SqliteStatement()
{
    sqlite3_finalize(stmt_);
}

bool SqliteStatement::execute(std::span<const SqlValue> parameters)
{
    if (!stmt_)
        return false;
    // Reset and cleared bindings let the same prepared statement run again with new parameters;
    // SQLite counts parameters from 1.
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
    error_.clear();
    rowWaiting_ = false;
    ended_ = false;
    changes_ = 0;
    int index = 1;
    for (const SqlValue& value : parameters) {
        int bound = SQLITE_OK;
        switch (value.kind()) {
        case SqlValue::Kind::Number:
            bound = sqlite3_bind_int64(stmt_, index, value.number());
            break;
        case SqlValue::Kind::Real:
            bound = sqlite3_bind_double(stmt_, index, value.real());
            break;
        case SqlValue::Kind::Text:
            // SQLITE_TRANSIENT makes SQLite copy the text, so the view need not outlive this call.
            bound = sqlite3_bind_text(stmt_, index, value.text().data(), static_cast<int>(value.text().size()),
                                      SQLITE_TRANSIENT);
            break;
        }
        if (bound != SQLITE_OK) {
            error_ = sqlite3_errmsg(db_);
            ended_ = true;
            return false;
        }
        ++index;
    }
    // For a query of two rows: execute() reaches row 1 and keeps it waiting. next() gives row 1,
    // then steps to row 2, then reaches the end and returns false.
    rowWaiting_ = step();
    if (!error_.empty())
        return false;
    // Rows changed by the most recent write on this connection, read only after a successful step.
    changes_ = sqlite3_changes(db_);
    return true;
}

bool SqliteStatement::step()
{
    switch (sqlite3_step(stmt_)) {
    case SQLITE_ROW:
        return true;
    case SQLITE_DONE:
        ended_ = true;
        return false;
    default:
        error_ = sqlite3_errmsg(db_);
        ended_ = true;
        return false;
    }
}

bool SqliteStatement::next()
{
    if (rowWaiting_) {
        rowWaiting_ = false;
        return true;
    }
    // Once ended, next() does not step again, so the statement is not run a second time.
    return !ended_ && step();
}

std::string SqliteStatement::text(int column) const
{
    // The size is read after the text so that it counts the bytes of the text form; NULL gives
    // empty text, which only isNull() tells apart from "".
    const auto* bytes = sqlite3_column_text(stmt_, column);
    const int size = sqlite3_column_bytes(stmt_, column);
    return bytes ? std::string(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(size)) : std::string();
}

std::int64_t SqliteStatement::number(int column) const
{
    return sqlite3_column_int64(stmt_, column);
}

double SqliteStatement::real(int column) const
{
    return sqlite3_column_double(stmt_, column);
}

bool SqliteStatement::isNull(int column) const
{
    return sqlite3_column_type(stmt_, column) == SQLITE_NULL;
}

} // namespace tessaro::server
