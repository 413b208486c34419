#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <string_view>

// What the store needs of a database connection, and no more: statements
// prepared once and run with bound parameters, their rows read column by
// column, and plain scripts (a schema step, BEGIN, COMMIT). The store's
// algorithms are written once over this; each backend implements it on its
// own client library, which nothing else links.
namespace tessaro::server {

/// One parameter of a statement: a whole number, a real number or a text.
/// A text is viewed, not copied: it must outlive the run it is bound for.
class SqlValue {
public:
    enum class Kind { Number, Real, Text };

    SqlValue(std::int64_t number) : kind_(Kind::Number), number_(number) {}
    SqlValue(int number) : kind_(Kind::Number), number_(number) {}
    SqlValue(double real) : kind_(Kind::Real), real_(real) {}
    SqlValue(std::string_view text) : kind_(Kind::Text), text_(text) {}
    SqlValue(const std::string& text) : kind_(Kind::Text), text_(text) {}
    SqlValue(const char* text) : kind_(Kind::Text), text_(text) {}

    Kind kind() const { return kind_; }
    std::int64_t number() const { return number_; }
    double real() const { return real_; }
    std::string_view text() const { return text_; }

private:
    Kind kind_;
    std::int64_t number_ = 0;
    double real_ = 0;
    std::string_view text_;
};

/// One prepared statement of a connection. Parameters are written "?" in
/// the statement's text and bound in order; columns count from 0. Used by
/// one thread at a time, like its connection, and ended before its
/// connection ends a transaction.
class SqlStatement {
public:
    virtual ~SqlStatement() = default;

    /// Runs the statement with `parameters`; the rows of an earlier run are
    /// gone. A write is done when this returns. False when it failed
    /// (error() says why), also when the statement could not be prepared.
    virtual bool execute(std::span<const SqlValue> parameters) = 0;
    bool execute(std::initializer_list<SqlValue> parameters)
    {
        return execute(std::span<const SqlValue>(parameters.begin(), parameters.size()));
    }
    /// Moves to the next row of the last run (the first at the first call):
    /// true while there is one. A failure on the way ends the rows and is
    /// kept in error().
    virtual bool next() = 0;

    /// The current row's columns. A NULL reads as empty text and 0.
    virtual std::string text(int column) const = 0;
    virtual std::int64_t number(int column) const = 0;
    virtual double real(int column) const = 0;
    virtual bool isNull(int column) const = 0;

    /// The rows the last run inserted, updated or deleted.
    virtual std::int64_t changes() const = 0;
    /// The database's reason for the last failure; empty while none.
    virtual const std::string& error() const = 0;
};

/// One open connection to a database, used by one thread at a time.
class SqlConnection {
public:
    virtual ~SqlConnection() = default;

    /// Prepares one statement. Never null: a statement that cannot be
    /// prepared fails when it is run, with the database's reason.
    virtual std::unique_ptr<SqlStatement> prepare(std::string_view statement) = 0;
    /// Runs statements that take no parameters and whose rows nobody reads
    /// (a schema script, BEGIN, COMMIT). Empty text on success, else why.
    virtual std::string run(std::string_view statements) = 0;
    /// Makes the connection usable again after it was lost, where the
    /// database can lose it. Empty text when it is usable, else why not.
    virtual std::string reopen() = 0;
};

} // namespace tessaro::server
