/*
 * Runs SQL over libpq. PgConnection owns the pg_conn and passes server notices to its callback.
 * Each PgStatement it prepares keeps the same raw pg_conn, so it must not be used after the
 * connection is destroyed. A statement sends its parameters as text with PQexecParams, keeps the
 * whole result and walks it row by row with next(); failures come back as one-line text, empty
 * meaning success.
 */
#include "server/store/PgConnection.h"

#include <libpq-fe.h>

#include <charconv>
#include <vector>

namespace tessaro::server {

namespace {

std::string oneLine(const char* message)
{
    std::string text = message ? message : "";
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    for (char& c : text)
        if (c == '\n')
            c = ' ';
    return text;
}

// The shortest decimal text that reads back as the same double, so a price
// compares equal after the round trip through the database.
std::string realText(double number)
{
    char buffer[32];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, number);
    return error == std::errc() ? std::string(buffer, end) : "0";
}

// The reason a command failed, or empty text when it succeeded (with or
// without rows).
std::string failure(pg_conn* conn, pg_result* result)
{
    // A null result counts as fatal. The message comes from the result first, then from the
    // connection, then a fixed text.
    const ExecStatusType status = result ? PQresultStatus(result) : PGRES_FATAL_ERROR;
    if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK)
        return {};
    std::string why = result ? oneLine(PQresultErrorMessage(result)) : "";
    if (why.empty())
        why = oneLine(PQerrorMessage(conn));
    return why.empty() ? "command failed" : why;
}

} // namespace

PgConnection::PgConnection(const std::string& conninfo, PgNotices notices)
    : conn_(PQconnectdb(conninfo.c_str())), notices_(std::move(notices))
{
    // Kept through a reset: the processor belongs to the connection object.
    if (conn_ && notices_)
        PQsetNoticeProcessor(conn_, &PgConnection::passNotice, this);
}

// libpq calls this with the pointer given at registration, so the object must stay at the address
// it was built at for as long as the connection lives.
void PgConnection::passNotice(void* self, const char* message)
{
    static_cast<PgConnection*>(self)->notices_(oneLine(message));
}

PgConnection::~PgConnection()
{
    PQfinish(conn_);
}

bool PgConnection::ok() const
{
    return conn_ && PQstatus(conn_) == CONNECTION_OK;
}

std::string PgConnection::lastError() const
{
    return conn_ ? oneLine(PQerrorMessage(conn_)) : "out of memory";
}

std::string PgConnection::reopen()
{
    // PQreset reconnects with the parameters of the first connection; a healthy connection is left
    // alone.
    if (conn_ && PQstatus(conn_) != CONNECTION_OK)
        PQreset(conn_);
    return ok() ? std::string() : "PostgreSQL connection lost: " + lastError();
}

std::unique_ptr<SqlStatement> PgConnection::prepare(std::string_view statement)
{
    return std::make_unique<PgStatement>(conn_, statement);
}

std::string PgConnection::run(std::string_view statements)
{
    if (!conn_)
        return "out of memory";
    const std::string text(statements);
    pg_result* result = PQexec(conn_, text.c_str());
    std::string why = failure(conn_, result);
    PQclear(result);
    return why;
}

PgStatement::~PgStatement()
{
    clear();
}

void PgStatement::clear()
{
    PQclear(result_);
    result_ = nullptr;
    row_ = -1;
}

bool PgStatement::execute(std::span<const SqlValue> parameters)
{
    // The previous result is freed and the cursor reset first, so a failed run leaves no old rows
    // to read.
    clear();
    error_.clear();
    if (!conn_) {
        error_ = "out of memory";
        return false;
    }
    std::vector<std::string> texts;
    std::vector<const char*> values;
    std::vector<int> lengths;
    texts.reserve(parameters.size());
    for (const SqlValue& value : parameters) {
        switch (value.kind()) {
        case SqlValue::Kind::Number:
            texts.push_back(std::to_string(value.number()));
            break;
        case SqlValue::Kind::Real:
            texts.push_back(realText(value.real()));
            break;
        case SqlValue::Kind::Text:
            texts.emplace_back(value.text());
            break;
        }
    }
    values.reserve(texts.size());
    lengths.reserve(texts.size());
    // The pointers are taken only after texts is complete, so no later growth of texts can move
    // the strings under them.
    for (const std::string& text : texts) {
        values.push_back(text.c_str());
        lengths.push_back(static_cast<int>(text.size()));
    }
    // No parameter types are given, so the server infers each one from the statement; results come
    // back as text (format 0).
    result_ = PQexecParams(conn_, statement_.c_str(), static_cast<int>(values.size()), nullptr, values.data(),
                           lengths.data(), nullptr, 0);
    error_ = failure(conn_, result_);
    return error_.empty();
}

bool PgStatement::next()
{
    // row_ starts at -1. With two rows, next() moves to 0, then to 1, then answers false; after a
    // failed run it answers false at once.
    if (!result_ || !error_.empty() || row_ + 1 >= PQntuples(result_))
        return false;
    ++row_;
    return true;
}

std::string PgStatement::text(int column) const
{
    if (!result_ || row_ < 0 || row_ >= PQntuples(result_) || column >= PQnfields(result_))
        return {};
    return std::string(PQgetvalue(result_, row_, column),
                       static_cast<std::size_t>(PQgetlength(result_, row_, column)));
}

// A NULL or unparsable value reads as 0, since from_chars leaves number untouched when it fails.
std::int64_t PgStatement::number(int column) const
{
    const std::string value = text(column);
    std::int64_t number = 0;
    std::from_chars(value.data(), value.data() + value.size(), number);
    return number;
}

double PgStatement::real(int column) const
{
    const std::string value = text(column);
    double number = 0;
    std::from_chars(value.data(), value.data() + value.size(), number);
    return number;
}

bool PgStatement::isNull(int column) const
{
    if (!result_ || row_ < 0 || row_ >= PQntuples(result_) || column >= PQnfields(result_))
        return true;
    return PQgetisnull(result_, row_, column) != 0;
}

std::int64_t PgStatement::changes() const
{
    if (!result_)
        return 0;
    // PQcmdTuples gives empty text for commands that report no row count, and that reads as 0.
    const char* tuples = PQcmdTuples(result_);
    std::int64_t number = 0;
    std::from_chars(tuples, tuples + std::char_traits<char>::length(tuples), number);
    return number;
}

} // namespace tessaro::server
