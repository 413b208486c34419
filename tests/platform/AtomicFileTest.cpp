#include "platform/AtomicFile.h"
#include "support/FileBytes.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <iterator>
#include <sys/resource.h>
#include <sys/stat.h>

namespace tessaro::platform::atomic_file_test {
namespace {

namespace fs = std::filesystem;
using test::readBytes;
using test::writeBytes;

std::size_t entriesIn(const fs::path& dir)
{
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
}

// Limits the size of any file this process writes, as a full disk would, and
// lifts the limit again when it goes out of scope.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved_;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previousHandler_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit saved_{};
    void (*previousHandler_)(int) = nullptr;
};

TEST(AtomicFile, ReplacesTheFileAndKeepsItsPermissions)
{
    const fs::path dir = test::makeTempDir("tessaro-atomic");
    const fs::path target = dir / "Config.data";
    writeBytes(target, "old");
    ::chmod(target.c_str(), 0640);

    ASSERT_TRUE(writeFileAtomically(target, "new\r\ncontent"));
    EXPECT_EQ(readBytes(target), "new\r\ncontent");
    EXPECT_EQ(fs::status(target).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(entriesIn(dir), 1u);

    const fs::path fresh = dir / "fresh.data";
    ASSERT_TRUE(writeFileAtomically(fresh, ""));
    EXPECT_TRUE(fs::is_regular_file(fresh));
    EXPECT_EQ(fs::file_size(fresh), 0u);
}

TEST(AtomicFile, FailedWriteLeavesOldFileWholeAndNoLeftovers)
{
    const fs::path dir = test::makeTempDir("tessaro-atomic");
    const fs::path target = dir / "Config.data";
    const std::string old(4096, 'o');
    writeBytes(target, old);

    {
        // The disk "fills up" in the middle of the new content.
        FileSizeLimit limit(1024);
        EXPECT_FALSE(writeFileAtomically(target, std::string(64 * 1024, 'n')));
    }
    EXPECT_EQ(readBytes(target), old);
    EXPECT_EQ(entriesIn(dir), 1u);

    // A folder in the file's place cannot be replaced by a file.
    const fs::path folder = dir / "folder";
    fs::create_directory(folder);
    EXPECT_FALSE(writeFileAtomically(folder, "x"));
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_EQ(entriesIn(dir), 2u);

    // A folder that does not exist cannot take the temporary file.
    EXPECT_FALSE(writeFileAtomically(dir / "missing" / "Config.data", "x"));
    EXPECT_FALSE(writeFileAtomically(fs::path(), "x"));
}

// A new file with a private mode never exists with a wider one, and the
// temporary files of interrupted saves go at the next start unless fresh.
TEST(AtomicFile, PrivateNewFilesAndStaleTemporariesRemoved)
{
    const fs::path dir = test::makeTempDir("tessaro-atomic");
    const fs::path target = dir / "Config.data";
    ASSERT_TRUE(writeFileAtomically(target, "keys", 0600));
    EXPECT_EQ(fs::status(target).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);

    const fs::path stale = dir / ".Config.data.0123456789abcdef.tmp";
    const fs::path fresh = dir / ".Config.data.fedcba9876543210.tmp";
    const fs::path other = dir / ".Settings.ini.0123456789abcdef.tmp";
    for (const fs::path& file : {stale, fresh, other})
        writeBytes(file, "partial");
    fs::last_write_time(stale, fs::file_time_type::clock::now() - std::chrono::hours(1));
    fs::last_write_time(other, fs::file_time_type::clock::now() - std::chrono::hours(1));
    removeStaleTemporaries(target);
    EXPECT_FALSE(fs::exists(stale));
    EXPECT_TRUE(fs::exists(fresh)); // a save running now in another process
    EXPECT_TRUE(fs::exists(other)); // another file's
    EXPECT_EQ(readBytes(target), "keys");
}

} // namespace
} // namespace tessaro::platform::atomic_file_test
