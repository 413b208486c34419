#include "platform/DataDirectoryLock.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace tessaro::platform::data_directory_lock_test {
namespace {

// One holder per role and directory; the lock goes with its holder.
TEST(DataDirectoryLock, OneHolderPerRoleUntilItGoes)
{
    const std::filesystem::path dir = test::makeTempDir("tessaro-lock");
    const std::filesystem::path other = test::makeTempDir("tessaro-lock");
    EXPECT_FALSE(DataDirectoryLock::heldElsewhere(dir, DataDirectoryLock::WindowRole));
    {
        std::optional<DataDirectoryLock> window = DataDirectoryLock::tryTake(dir, DataDirectoryLock::WindowRole);
        ASSERT_TRUE(window);
        EXPECT_TRUE(DataDirectoryLock::heldElsewhere(dir, DataDirectoryLock::WindowRole));
        EXPECT_FALSE(DataDirectoryLock::tryTake(dir, DataDirectoryLock::WindowRole));
        // Other roles and other directories are free.
        EXPECT_TRUE(DataDirectoryLock::tryTake(dir, DataDirectoryLock::MonitorRole));
        EXPECT_TRUE(DataDirectoryLock::tryTake(other, DataDirectoryLock::WindowRole));
    }
    EXPECT_FALSE(DataDirectoryLock::heldElsewhere(dir, DataDirectoryLock::WindowRole));
    EXPECT_TRUE(DataDirectoryLock::tryTake(dir, DataDirectoryLock::WindowRole));
    // No directory to hold a lock in: nothing is taken, nothing is held.
    EXPECT_FALSE(DataDirectoryLock::tryTake(dir / "missing", DataDirectoryLock::MonitorRole));
    EXPECT_FALSE(DataDirectoryLock::heldElsewhere(dir / "missing", DataDirectoryLock::MonitorRole));
}

} // namespace
} // namespace tessaro::platform::data_directory_lock_test
