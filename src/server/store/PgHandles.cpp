/*
 * Wraps libpq in owning handles. PgConnection holds the pg_conn and closes it through Finisher.
 * execute returns a PgResult holding the pg_result, cleared through Clearer, together with the
 * failure text, which is empty on success. The result of a failed command is kept as well, and its
 * row readers answer empty, zero or NULL outside the result.
 */
#include "server/store/PgHandles.h"

#include <libpq-fe.h>

#include <charconv>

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

} // namespace

PgResult::PgResult(pg_result* result, std::string error) : result_(result), error_(std::move(error))
{
}

void PgResult::Clearer::operator()(pg_result* result) const
{
    PQclear(result);
}

int PgResult::rows() const
{
    return result_ ? PQntuples(result_.get()) : 0;
}

std::string PgResult::text(int row, int column) const
{
    // A null result, or a row or column past the end, reads as empty text.
    if (!result_ || row >= PQntuples(result_.get()) || column >= PQnfields(result_.get()))
        return {};
    return std::string(PQgetvalue(result_.get(), row, column),
                       static_cast<std::size_t>(PQgetlength(result_.get(), row, column)));
}

std::int64_t PgResult::number(int row, int column) const
{
    const std::string value = text(row, column);
    std::int64_t number = 0;
    // NULL and unparsable values read as 0.
    std::from_chars(value.data(), value.data() + value.size(), number);
    return number;
}

double PgResult::real(int row, int column) const
{
    const std::string value = text(row, column);
    double number = 0;
    std::from_chars(value.data(), value.data() + value.size(), number);
    return number;
}

bool PgResult::isNull(int row, int column) const
{
    if (!result_ || row >= PQntuples(result_.get()) || column >= PQnfields(result_.get()))
        return true;
    return PQgetisnull(result_.get(), row, column) != 0;
}

std::int64_t PgResult::affected() const
{
    if (!result_)
        return 0;
    const char* tuples = PQcmdTuples(result_.get());
    std::int64_t number = 0;
    std::from_chars(tuples, tuples + std::char_traits<char>::length(tuples), number);
    return number;
}

void PgConnection::Finisher::operator()(pg_conn* conn) const
{
    PQfinish(conn);
}

PgConnection::PgConnection(const std::string& conninfo) : conn_(PQconnectdb(conninfo.c_str()))
{
}

bool PgConnection::ok() const
{
    return conn_ && PQstatus(conn_.get()) == CONNECTION_OK;
}

std::string PgConnection::lastError() const
{
    return conn_ ? oneLine(PQerrorMessage(conn_.get())) : "out of memory";
}

bool PgConnection::ensureOpen()
{
    if (!conn_)
        return false;
    // PQreset reconnects with the first connection's parameters; ensureOpen then answers whether
    // that worked.
    if (PQstatus(conn_.get()) != CONNECTION_OK)
        PQreset(conn_.get());
    return ok();
}

PgResult PgConnection::execute(std::string_view statement, const std::vector<std::string>& parameters)
{
    if (!conn_)
        return PgResult(nullptr, "out of memory");
    std::vector<const char*> values;
    std::vector<int> lengths;
    values.reserve(parameters.size());
    lengths.reserve(parameters.size());
    for (const std::string& parameter : parameters) {
        values.push_back(parameter.c_str());
        lengths.push_back(static_cast<int>(parameter.size()));
    }
    const std::string text(statement);
    // Only text with no parameters and no '$' goes through PQexec, which also accepts several
    // statements separated by semicolons. Anything else goes through PQexecParams, which takes one
    // statement and sends its values as text, with types inferred by the server.
    pg_result* result = parameters.empty() && text.find('$') == std::string::npos
        ? PQexec(conn_.get(), text.c_str())
        : PQexecParams(conn_.get(), text.c_str(), static_cast<int>(values.size()), nullptr, values.data(),
                       lengths.data(), nullptr, 0);
    const ExecStatusType status = result ? PQresultStatus(result) : PGRES_FATAL_ERROR;
    if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK)
        return PgResult(result, {});
    // The failure's own message comes first, then the connection's, then a fixed text, so error()
    // is never empty for a failure and ok() stays false.
    std::string why = result ? oneLine(PQresultErrorMessage(result)) : lastError();
    if (why.empty())
        why = lastError();
    return PgResult(result, why.empty() ? "command failed" : why);
}

} // namespace tessaro::server
