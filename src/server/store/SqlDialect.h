#pragma once

#include <string_view>

namespace tessaro::server {

/// What the store's statements and transactions do differently on one
/// database. Everything else is written once: both databases take the same
/// tables, the same upserts (INSERT … ON CONFLICT … DO NOTHING, or DO UPDATE
/// SET with `excluded`), RETURNING and the same queries.
struct SqlDialect {
    /// The backend's name, for the status report and the log.
    std::string_view name;

    /// How a write transaction begins.
    std::string_view beginWrite;
    /// Whether a write of one statement runs in a write transaction of its
    /// own too. Where a statement alone takes its write lock only once it
    /// has read, two processes could both read and then fail to take it.
    bool singleWritesInTransaction = true;

    /// Ends the query that chooses a row to lease, so that a row another
    /// transaction has chosen is skipped rather than waited for; empty where
    /// a write transaction holds the whole database.
    std::string_view skipLockedRows;
    /// Ends a query whose rows the transaction is to hold until it ends, so
    /// that a second writer waits for them; empty where a write transaction
    /// holds the whole database.
    std::string_view lockRows;
    /// Run first in a schema upgrade's transaction, so that processes that
    /// start at the same time upgrade one after the other; empty where a
    /// write transaction serialises them already.
    std::string_view schemaLock;

    /// Whether parameters are numbered ($1, $2 …) rather than written "?".
    bool numberedParameters = false;
    /// The column definition of an id that grows with every row.
    std::string_view growingId;

    /// A row's own address, for deleting a batch of rows chosen by a
    /// subquery: `rowId IN (subquery)` written as rowsInHead, the subquery
    /// selecting rowId, then rowsInTail.
    std::string_view rowId;
    std::string_view rowsInHead;
    std::string_view rowsInTail;
    /// A query whose one row is the database's size on disk in bytes.
    std::string_view sizeQuery;
};

} // namespace tessaro::server
