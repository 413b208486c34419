#include "server/store/SqliteStore.h"

#include "server/store/SqlStore.h"
#include "server/store/SqliteConnection.h"

#include <sqlite3.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace tessaro::server {

namespace {

// How long a call waits for another process's write to finish.
constexpr int BusyTimeoutMs = 10000;

constexpr SqlDialect Sqlite{
    .name = "sqlite",
    // IMMEDIATE takes the write lock at once, so two processes never both
    // read and then fail to upgrade their lock; for the same reason a write
    // of one statement takes it first too.
    .beginWrite = "BEGIN IMMEDIATE",
    .singleWritesInTransaction = true,
    // The write lock keeps every other process out between a claim's choice
    // and its lease.
    .skipLockedRows = "",
    .lockRows = "",
    .schemaLock = "",
    .numberedParameters = false,
    .growingId = "INTEGER PRIMARY KEY AUTOINCREMENT",
    .rowId = "rowid",
    .rowsInHead = "rowid IN (",
    .rowsInTail = ")",
    // The main file; the write-ahead log beside it is folded back into it
    // at each checkpoint.
    .sizeQuery = "SELECT page_count * page_size FROM pragma_page_count(), pragma_page_size()",
};

// Creates the file readable and writable by its owner only, before SQLite
// opens it; the journal files SQLite adds beside it take the same mode.
std::string createPrivateFile(const std::filesystem::path& path)
{
    const int fd = ::open(path.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
    if (fd >= 0) {
        ::close(fd);
        return {};
    }
    if (errno == EEXIST)
        return {};
    return "cannot create " + path.string() + ": " + std::strerror(errno);
}

} // namespace

StoreResult<std::unique_ptr<ServiceStore>> SqliteStore::open(const std::filesystem::path& path)
{
    using Result = StoreResult<std::unique_ptr<ServiceStore>>;
    if (std::string why = createPrivateFile(path); !why.empty())
        return Result::failure(why);
    std::string why;
    std::unique_ptr<SqliteConnection> db = SqliteConnection::open(path, why);
    if (!db)
        return Result::failure(why);
    sqlite3_busy_timeout(db->get(), BusyTimeoutMs);
    // WAL lets readers in other processes work beside the writer; full
    // synchronous commits make an acknowledged write survive a power loss too.
    if (const std::unique_ptr<SqlStatement> wal = db->prepare("PRAGMA journal_mode = WAL");
        !wal->execute({}) || !wal->next() || wal->text(0) != "wal")
        return Result::failure("cannot switch " + path.string() + " to WAL mode: " + db->lastError());
    if (std::string failed = db->run("PRAGMA synchronous = FULL"); !failed.empty())
        return Result::failure(failed);

    std::vector<std::unique_ptr<SqlConnection>> connections;
    connections.push_back(std::move(db));
    auto opened = SqlStore::open(Sqlite, std::move(connections));
    if (!opened)
        return Result::failure(path.string() + ": " + opened.error());
    return opened;
}

} // namespace tessaro::server
