// tessaro-cli runs where there is no display: the dynamic loader, asked to
// report what it loads, names no Qt GUI library and nothing of a window
// system. Neither front end loads PostgreSQL's client: the service they embed
// keeps its store in SQLite, and only tessaro-service opens PostgreSQL.
#include "support/BuiltPrograms.h"
#include "support/ChildProcess.h"

#include <gtest/gtest.h>

#include <string>

namespace tessaro::test::loaded_libraries_test {
namespace {

TEST(LoadedLibraries, NoGuiLibraryIsLoaded)
{
    const ChildResult result = runChild(CliProgram, {"search", "--help"}, {{"LD_DEBUG", "libs"}});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    // The loader's report goes to standard error; without it the check
    // below would prove nothing.
    ASSERT_NE(result.err.find("libc.so"), std::string::npos) << result.err;
    ASSERT_NE(result.err.find("libcurl"), std::string::npos) << result.err;
    for (const char* gui : {"libQt6Gui", "libQt6Widgets", "libQt6OpenGL", "libQt6Quick", "libQt6WebEngine",
                            "libQt6Multimedia", "libQt6Svg", "libGL", "libEGL", "libX11", "libxcb", "libwayland"})
        EXPECT_EQ(result.err.find(gui), std::string::npos) << gui << " is loaded";
}

TEST(LoadedLibraries, OnlyTheEmbeddedServicesDatabaseIsLoaded)
{
    const ChildResult result = runChild(CliProgram, {"search", "--help"}, {{"LD_DEBUG", "libs"}});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    // The store's SQLite is there, so the report is of a program that has a
    // store at all.
    ASSERT_NE(result.err.find("libsqlite3"), std::string::npos) << result.err;
    EXPECT_EQ(result.err.find("libpq"), std::string::npos) << "libpq is loaded";
}

TEST(LoadedLibraries, TheDesktopProgramLoadsNoPostgresClient)
{
    if (!DesktopBuilt)
        GTEST_SKIP() << "this configuration builds no desktop program";
    // The loader lists what the program would load and stops before main(),
    // so no window is opened.
    const ChildResult result = runChild(DesktopProgram, {}, {{"LD_TRACE_LOADED_OBJECTS", "1"}});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    ASSERT_NE(result.out.find("libQt6Widgets"), std::string::npos) << result.out;
    ASSERT_NE(result.out.find("libsqlite3"), std::string::npos) << result.out;
    EXPECT_EQ(result.out.find("libpq"), std::string::npos) << "libpq is loaded";
}

} // namespace
} // namespace tessaro::test::loaded_libraries_test
