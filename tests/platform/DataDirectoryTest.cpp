/*
 * Tests how the data folder is chosen from a DataDirectoryInputs value, whose fields are the
 * TESSARO_HOME text, the executable folder, the XDG_DATA_HOME text and the home folder. A
 * non-empty TESSARO_HOME wins and is created when missing. If it is empty, a writable executable
 * folder is used, unless an "installed" marker under share/tessaro or share/tessaro-service is
 * found. Otherwise the result is <XDG data>/tessaro, or <home>/.local/share/tessaro when
 * XDG_DATA_HOME is empty or relative.
 */
#include "platform/DataDirectory.h"
#include "support/FileBytes.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace tessaro::platform::data_directory_test {
namespace {

namespace fs = std::filesystem;

// Each test gets a fresh temporary root holding a writable bin folder, which stands in for the
// executable's folder.
class DataDirectoryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        root = test::makeTempDir("tessaro-datadir");
        ASSERT_FALSE(root.empty());
        fs::create_directory(root / "bin");
    }
    fs::path root;
};

TEST_F(DataDirectoryTest, TessaroHomeComesFirstAndIsCreated)
{
    // The nested TESSARO_HOME path does not exist yet, so dataDirectory must create it with its
    // parents.
    DataDirectoryInputs inputs{(root / "home" / "nested").string(), root / "bin", (root / "xdg").string(),
                               root.string()};
    EXPECT_EQ(dataDirectory(inputs), root / "home" / "nested");
    EXPECT_TRUE(fs::is_directory(root / "home" / "nested"));
    // A folder the program made is its owner's alone; one that was there
    // keeps its mode.
    EXPECT_EQ(fs::status(root / "home" / "nested").permissions() & fs::perms::all, fs::perms::owner_all);
    // Widens the mode so the second call can show that a folder which already exists keeps its
    // mode.
    fs::permissions(root / "home" / "nested", fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
    EXPECT_EQ(dataDirectory(inputs), root / "home" / "nested");
    EXPECT_EQ(fs::status(root / "home" / "nested").permissions() & fs::perms::all,
              fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
}

TEST_F(DataDirectoryTest, WritableExecutableFolderMakesAPortableInstall)
{
    // TESSARO_HOME is empty, bin is writable and there is no marker, so bin itself is returned and
    // the XDG folder is never created.
    DataDirectoryInputs inputs{"", root / "bin", (root / "xdg").string(), root.string()};
    EXPECT_EQ(dataDirectory(inputs), root / "bin");
    EXPECT_FALSE(fs::exists(root / "xdg"));
}

TEST_F(DataDirectoryTest, AnInstalledProgramKeepsItsDataInTheXdgFolderEvenWhereItMayWrite)
{
    fs::create_directories(root / "share" / "tessaro");
    // An empty "installed" file is enough to mark the install; it overrides the writable bin
    // folder.
    test::writeBytes(root / "share" / "tessaro" / "installed", "");
    EXPECT_EQ(dataDirectory({"", root / "bin", (root / "xdg").string(), root.string()}), root / "xdg" / "tessaro");
    // The hidden browser's own folder under libexec/ is the install's too.
    fs::create_directories(root / "libexec" / "tessaro");
    EXPECT_EQ(dataDirectory({"", root / "libexec" / "tessaro", (root / "xdg").string(), root.string()}),
              root / "xdg" / "tessaro");
}

TEST_F(DataDirectoryTest, TheServicePackageAloneMarksAnInstallToo)
{
    fs::create_directories(root / "share" / "tessaro-service");
    test::writeBytes(root / "share" / "tessaro-service" / "installed", "");
    EXPECT_EQ(dataDirectory({"", root / "bin", (root / "xdg").string(), root.string()}), root / "xdg" / "tessaro");
}

TEST_F(DataDirectoryTest, OtherwiseTheXdgDataFolder)
{
    // An executable folder that cannot be written to (here: one that does
    // not exist) falls through to the user's data folder.
    const fs::path unusable = root / "no-such-bin";
    EXPECT_EQ(dataDirectory({"", unusable, (root / "xdg").string(), root.string()}), root / "xdg" / "tessaro");
    EXPECT_TRUE(fs::is_directory(root / "xdg" / "tessaro"));

    // Without XDG_DATA_HOME, or with a relative one, ~/.local/share.
    for (const char* xdg : {"", "relative/path"}) {
        // root is the home input here, so both the empty and the relative XDG value give
        // root/.local/share/tessaro.
        EXPECT_EQ(dataDirectory({"", unusable, xdg, root.string()}), root / ".local" / "share" / "tessaro") << xdg;
    }
    EXPECT_TRUE(fs::is_directory(root / ".local" / "share" / "tessaro"));
}

TEST_F(DataDirectoryTest, ProcessInputsComeFromEnvironmentAndExecutable)
{
    const DataDirectoryInputs inputs = currentDataDirectoryInputs();
    // Depends on the test runner setting TESSARO_HOME; dataDirectory() with no arguments then
    // returns that folder.
    ASSERT_NE(std::getenv("TESSARO_HOME"), nullptr);
    EXPECT_EQ(inputs.tessaroHome, std::getenv("TESSARO_HOME"));
    EXPECT_TRUE(fs::exists(inputs.executableDir / "platform_tests"));
    EXPECT_EQ(dataDirectory(), fs::path(std::getenv("TESSARO_HOME")));
}

} // namespace
} // namespace tessaro::platform::data_directory_test
