/*
 * Backs up, checks and restores the SQLite store as whole files. Each copy goes through SQLite's
 * online backup into a fresh owner-only file created beside its destination. That file is set to
 * one-file journaling, given the owner of any file it replaces, and renamed into place; on failure
 * it is deleted. A restore first has the copy pass checkSqliteStoreCopy (an integrity check plus a
 * known schema version). It then removes the old store's journal files and replaces the store
 * through the same path. CopiedDatabase owns each SQLite handle opened along the way and keeps its
 * opening failure.
 */
#include "server/store/SqliteBackup.h"

#include "server/store/StoreSchema.h"

#include <sqlite3.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <cstdlib>
#include <fcntl.h>
#include <optional>
#include <random>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace tessaro::server {

namespace {

// How long a copy waits for a writer that holds the database.
constexpr int CopyBusyTimeoutMs = 10000;

// Owns one handle, opened without SQLite's own locking, so only one thread may use it; a failed
// open is kept in why_. The busy timeout makes SQLite wait up to ten seconds for another process's
// lock instead of failing at once.
class CopiedDatabase {
public:
    CopiedDatabase(const std::filesystem::path& path, int flags)
    {
        // SQLite may hand back a handle even when opening fails, so the destructor closes db_
        // either way; a null db_ means no handle could be allocated at all.
        if (sqlite3_open_v2(path.c_str(), &db_, flags | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
            why_ = "cannot open " + path.string() + ": " + (db_ ? sqlite3_errmsg(db_) : "out of memory");
            return;
        }
        sqlite3_busy_timeout(db_, CopyBusyTimeoutMs);
    }
    ~CopiedDatabase() { sqlite3_close(db_); }
    CopiedDatabase(const CopiedDatabase&) = delete;
    CopiedDatabase& operator=(const CopiedDatabase&) = delete;

    // Null after a failed open, so callers test get() before any other use.
    sqlite3* get() const { return why_.empty() ? db_ : nullptr; }
    const std::string& why() const { return why_; }
    std::string error() const { return sqlite3_errmsg(db_); }

    // The one text of the first row of `query`, or nothing.
    std::optional<std::string> single(const char* query) const
    {
        // A failed prepare or a query without rows gives nothing; a NULL first column gives empty
        // text.
        sqlite3_stmt* statement = nullptr;
        std::optional<std::string> value;
        if (sqlite3_prepare_v2(db_, query, -1, &statement, nullptr) == SQLITE_OK
            && sqlite3_step(statement) == SQLITE_ROW) {
            const unsigned char* text = sqlite3_column_text(statement, 0);
            value = text ? reinterpret_cast<const char*>(text) : "";
        }
        sqlite3_finalize(statement);
        return value;
    }

private:
    sqlite3* db_ = nullptr;
    std::string why_;
};

// A new empty file beside `place`, readable and writable by its owner only.
std::optional<std::filesystem::path> privateFileBeside(const std::filesystem::path& place, std::string& why)
{
    // The random suffix names the file, e.g. "store.db" becomes "store.db.part-1234567". O_EXCL
    // never reuses an existing file, and mode 0600 keeps it private. Only a name clash (EEXIST)
    // leads to another try, up to ten; any other error ends at once.
    std::random_device random;
    for (int attempt = 0; attempt < 10; ++attempt) {
        std::filesystem::path temporary = place;
        temporary += ".part-" + std::to_string(random());
        const int fd = ::open(temporary.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
        if (fd >= 0) {
            ::close(fd);
            return temporary;
        }
        if (errno != EEXIST) {
            why = "cannot create " + temporary.string() + ": " + std::strerror(errno);
            return std::nullopt;
        }
    }
    why = "cannot create a file beside " + place.string();
    return std::nullopt;
}

// Copies every page of `from` into `to` and closes `to` whole.
std::string copyPages(CopiedDatabase& from, const std::filesystem::path& to)
{
    std::string why;
    {
        // Opened without SQLITE_OPEN_CREATE: the empty file made by privateFileBeside must already
        // exist, and the backup fills it.
        CopiedDatabase target(to, SQLITE_OPEN_READWRITE);
        if (!target.get())
            return target.why();
        sqlite3_backup* backup = sqlite3_backup_init(target.get(), "main", from.get(), "main");
        if (!backup)
            return "cannot copy: " + target.error();
        int step = SQLITE_OK;
        do {
            // A page count of -1 copies all remaining pages in one step. While the source is busy
            // or locked, the loop sleeps 50 ms and tries again; it ends on SQLITE_DONE or any
            // other error.
            step = sqlite3_backup_step(backup, -1);
            if (step == SQLITE_BUSY || step == SQLITE_LOCKED)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
        } while (step == SQLITE_OK || step == SQLITE_BUSY || step == SQLITE_LOCKED);
        // The backup is always finished so its resources are released; the outcome is judged from
        // the last step's code.
        sqlite3_backup_finish(backup);
        if (step != SQLITE_DONE)
            return "cannot copy: " + std::string(sqlite3_errstr(step));
        // One file, complete in itself: the copy keeps no journal beside it.
        if (!target.single("PRAGMA journal_mode = DELETE"))
            return "cannot finish the copy: " + target.error();
    }
    return why;
}

// Copies `from` to `place`, through a file beside it. A file replaced keeps
// its owner: a store restored by root stays the service user's.
std::string copyInto(CopiedDatabase& from, const std::filesystem::path& place)
{
    std::string why;
    const std::optional<std::filesystem::path> temporary = privateFileBeside(place, why);
    if (!temporary)
        return why;
    why = copyPages(from, *temporary);
    struct stat replaced {};
    // The owner is copied only when a file already sits at place; otherwise the copy keeps its
    // creator as owner. A failed chown is ignored when the replaced file's owner is already the
    // effective user.
    if (why.empty() && ::stat(place.c_str(), &replaced) == 0
        && ::chown(temporary->c_str(), replaced.st_uid, replaced.st_gid) != 0 && replaced.st_uid != ::geteuid())
        why = "cannot give the copy the owner of " + place.string() + ": " + std::strerror(errno);
    std::error_code ec;
    if (why.empty()) {
        // Within one directory, the rename swaps the file in one step, so place holds either the
        // old or the new database.
        std::filesystem::rename(*temporary, place, ec);
        if (ec)
            why = "cannot move the copy to " + place.string() + ": " + ec.message();
    }
    // Any failure removes the half-made file; an error while removing it is ignored.
    if (!why.empty())
        std::filesystem::remove(*temporary, ec);
    return why;
}

} // namespace

std::string backupSqliteStore(const std::filesystem::path& store, const std::filesystem::path& copy)
{
    std::error_code ec;
    // A missing path and a failed status lookup both count as no store.
    if (!std::filesystem::is_regular_file(store, ec))
        return "no store at " + store.string();
    CopiedDatabase from(store, SQLITE_OPEN_READWRITE);
    if (!from.get())
        return from.why();
    return copyInto(from, copy);
}

std::string checkSqliteStoreCopy(const std::filesystem::path& file)
{
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec))
        return file.string() + " is no file";
    CopiedDatabase copy(file, SQLITE_OPEN_READONLY);
    if (!copy.get())
        return copy.why();
    // quick_check answers the single row "ok" when it finds nothing wrong; otherwise its first row
    // names a problem, or nothing comes back when the query fails.
    const std::optional<std::string> check = copy.single("PRAGMA quick_check");
    if (check != "ok")
        return file.string() + " is no whole SQLite database" + (check ? ": " + *check : "");
    // Without a schema_version table the prepare fails, which gives nothing here.
    const std::optional<std::string> version = copy.single("SELECT version FROM schema_version");
    if (!version)
        return file.string() + " is no store of this service (it has no schema version)";
    // atoi turns non-numeric text into 0, which the range check rejects; e.g. "3" is rejected when
    // CurrentSchemaVersion is 2.
    const int number = std::atoi(version->c_str());
    if (number < 1 || number > CurrentSchemaVersion)
        return file.string() + " is at schema version " + *version
             + ", which this service does not know (it knows 1 to " + std::to_string(CurrentSchemaVersion) + ")";
    return {};
}

std::string restoreSqliteStore(const std::filesystem::path& copy, const std::filesystem::path& store)
{
    if (std::string why = checkSqliteStoreCopy(copy); !why.empty())
        return why;
    CopiedDatabase from(copy, SQLITE_OPEN_READONLY);
    if (!from.get())
        return from.why();
    // A journal left by the old store would be read as the new one's.
    std::error_code ec;
    // Removing a journal that does not exist is no error, so only a real failure stops the restore
    // before copying.
    for (const char* suffix : {"-wal", "-shm", "-journal"}) {
        std::filesystem::path journal = store;
        journal += suffix;
        std::filesystem::remove(journal, ec);
        if (ec)
            return "cannot remove " + journal.string() + ": " + ec.message();
    }
    return copyInto(from, store);
}

} // namespace tessaro::server
