#include "app/AtomicFile.h"
#include "support/FileBytes.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <iterator>
#include <sys/resource.h>
#include <sys/stat.h>

namespace tessaro::app {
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

} // namespace
} // namespace tessaro::app
