/*
 * RAII wrappers over SQLite handles: a connection and its statements hold their handles in
 * unique_ptrs whose deleters close or finalize them. A statement is prepared from a connection,
 * given parameters through chained bind calls, and run by step() or run(). reset() readies it for
 * another run with fresh parameters. A failed prepare leaves the statement without a handle.
 */
#include "server/store/SqliteHandles.h"

#include <sqlite3.h>

namespace tessaro::server {

void SqliteConnection::Closer::operator()(sqlite3* db) const
{
    // The close_v2 form lets the close be deferred while statements are still unfinalized.
    sqlite3_close_v2(db);
}

std::string SqliteConnection::lastError() const
{
    // A connection without a handle reports "no database" rather than asking SQLite.
    return db_ ? sqlite3_errmsg(db_.get()) : "no database";
}

std::string SqliteConnection::execute(std::string_view sql)
{
    const std::string text(sql);
    char* message = nullptr;
    if (sqlite3_exec(db_.get(), text.c_str(), nullptr, nullptr, &message) == SQLITE_OK)
        return {};
    std::string why = message ? message : lastError();
    sqlite3_free(message);
    return why;
}

void SqliteStatement::Finalizer::operator()(sqlite3_stmt* stmt) const
{
    sqlite3_finalize(stmt);
}

SqliteStatement::SqliteStatement(const SqliteConnection& db, std::string_view sql)
{
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db.get(), sql.data(), static_cast<int>(sql.size()), &stmt, nullptr) == SQLITE_OK)
        stmt_.reset(stmt);
}

SqliteStatement& SqliteStatement::bind(int index, std::string_view text)
{
    // SQLite copies the text, so the view may end after this call; parameter indexes start at 1.
    sqlite3_bind_text(stmt_.get(), index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    return *this;
}

SqliteStatement& SqliteStatement::bind(int index, std::int64_t number)
{
    sqlite3_bind_int64(stmt_.get(), index, number);
    return *this;
}

SqliteStatement& SqliteStatement::bindReal(int index, double number)
{
    sqlite3_bind_double(stmt_.get(), index, number);
    return *this;
}

SqliteStatement& SqliteStatement::reset()
{
    // Clearing the bindings as well makes a parameter not bound again run as NULL rather than keep
    // its old value.
    sqlite3_reset(stmt_.get());
    sqlite3_clear_bindings(stmt_.get());
    return *this;
}

SqliteStatement::Step SqliteStatement::step()
{
    switch (sqlite3_step(stmt_.get())) {
    case SQLITE_ROW:
        return Step::Row;
    case SQLITE_DONE:
        return Step::Done;
    default:
        return Step::Failed;
    }
}

bool SqliteStatement::run()
{
    Step result = Step::Row;
    // Every row is stepped over and discarded; true only when the statement reaches SQLITE_DONE,
    // false on the first failure.
    while ((result = step()) == Step::Row) {
    }
    return result == Step::Done;
}

std::string SqliteStatement::text(int column) const
{
    const auto* bytes = sqlite3_column_text(stmt_.get(), column);
    // The length is taken after the text so it matches the converted bytes; NULL comes back as
    // empty text.
    const int size = sqlite3_column_bytes(stmt_.get(), column);
    return bytes ? std::string(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(size)) : std::string();
}

std::int64_t SqliteStatement::number(int column) const
{
    return sqlite3_column_int64(stmt_.get(), column);
}

double SqliteStatement::real(int column) const
{
    return sqlite3_column_double(stmt_.get(), column);
}

bool SqliteStatement::isNull(int column) const
{
    return sqlite3_column_type(stmt_.get(), column) == SQLITE_NULL;
}

} // namespace tessaro::server
