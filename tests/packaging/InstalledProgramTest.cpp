// The programs as a user runs them after `cmake --install`: from the
// install folder, with their data in the user's data folder.
#include "support/BuiltPrograms.h"
#include "support/ChildProcess.h"
#include "support/DealSiteServer.h"
#include "support/LoopbackServer.h"
#include "support/SixDealSites.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>

namespace tessaro::test::installed_program_test {
namespace {

namespace fs = std::filesystem;

// Every installed path below is taken relative to this prefix.
const fs::path Prefix = InstallPrefix;

class InstalledProgramTest : public testing::Test {
protected:
    void SetUp() override
    {
        // A fresh home per test, with the XDG data folder created in advance so tests can place a
        // Settings.ini where the program reads it.
        home = makeTempDir("tessaro-installed");
        dataFolder = home / "xdg" / "tessaro";
        fs::create_directories(dataFolder);
    }

    // No TESSARO_HOME: the installed program chooses its own data folder.
    std::map<std::string, std::string> environment() const
    {
        // HOME and XDG_DATA_HOME point into the test's own home, so the data folder resolves to
        // dataFolder.
        return {{"TESSARO_HOME", ""},
                {"TESSARO_SETTINGS", ""},
                {"HOME", home.string()},
                {"XDG_DATA_HOME", (home / "xdg").string()},
                {"TESSARO_PROBE", ""}};
    }

    fs::path home;
    fs::path dataFolder;
};

// A man page as man reads it: gzip-compressed, its encoding declared.
std::string manPage(const std::string& name)
{
    // gzip -dc writes the unpacked page to standard output and leaves the installed file
    // untouched.
    const ChildResult unpacked =
        runChild("/bin/gzip", {"-dc", (Prefix / "share/man/man1" / (name + ".1.gz")).string()});
    EXPECT_EQ(unpacked.exitCode, 0) << name << ": " << unpacked.err;
    // rfind with position 0 only matches at the start, so this checks the coding line is the
    // page's first line.
    EXPECT_EQ(unpacked.out.rfind(".\\\" -*- coding: UTF-8 -*-\n", 0), 0u) << name;
    return unpacked.out;
}

TEST_F(InstalledProgramTest, FilesLieWhereTheDesktopLooksForThem)
{
    // These files are installed in every configuration; the desktop ones are checked only when
    // DesktopBuilt is set.
    for (const char* path :
         {"bin/tessaro-cli", "bin/tessaro-service", "share/man/man1/tessaro-cli.1.gz",
          "share/man/man1/tessaro-service.1.gz", "share/tessaro/installed", "share/doc/tessaro/copyright",
          "share/doc/tessaro/changelog.gz", "lib/systemd/system/tessaro-service.service",
          "share/tessaro-service/installed", "share/doc/tessaro-service/copyright"})
        EXPECT_TRUE(fs::exists(Prefix / path)) << path;
    if (DesktopBuilt) {
        for (const char* path :
             {"bin/tessaro", "libexec/tessaro/tessaro-probe", "share/man/man1/tessaro.1.gz",
              "share/applications/org.tessaro.Tessaro.desktop", "share/metainfo/org.tessaro.Tessaro.metainfo.xml",
              "share/icons/hicolor/scalable/apps/org.tessaro.Tessaro.svg",
              "share/icons/hicolor/48x48/apps/org.tessaro.Tessaro.png",
              "share/icons/hicolor/128x128/apps/org.tessaro.Tessaro.png",
              "share/icons/hicolor/256x256/apps/org.tessaro.Tessaro.png"})
            EXPECT_TRUE(fs::exists(Prefix / path)) << path;
        // A helper users never start has no place among their commands.
        EXPECT_FALSE(fs::exists(Prefix / "bin/tessaro-probe"));
        EXPECT_NE(manPage("tessaro").find("--version"), std::string::npos);
    }
    // The man page has a section for every command the program offers.
    const std::string page = manPage("tessaro-cli");
    for (const char* section : {".SH SEARCH", ".SH MONITOR", ".SH RULES", ".SH RESOLVE", ".SH CONVERT"})
        EXPECT_NE(page.find(section), std::string::npos) << section;
    EXPECT_NE(manPage("tessaro-service").find("--database URL"), std::string::npos);
}

TEST_F(InstalledProgramTest, SearchRunsFromTheInstallFolderWithSettingsFromTheUsersDataFolder)
{
    DealSiteServer sites{{}};
    ASSERT_TRUE(sites.running());
    // Any picture name is answered with "PIC-" and the name.
    SixDealSites six{sites, [](const std::string& name) -> std::optional<std::string> { return "PIC-" + name; }};
    // The temporary stream closes at the end of this statement, so the settings are complete
    // before the program starts.
    std::ofstream(dataFolder / "Settings.ini") << six.settingsText();

    const ChildResult result =
        runChild((Prefix / "bin/tessaro-cli").string(), {"search", "--site", "白菜哦", "尿不湿"}, environment());
    ASSERT_EQ(result.exitCode, 0) << result.err;
    // With exceptions off, bad output parses to a discarded value, so the assertion prints the raw
    // output instead of throwing.
    const nlohmann::json report = nlohmann::json::parse(result.out, nullptr, false);
    ASSERT_FALSE(report.is_discarded()) << result.out;
    EXPECT_FALSE(report["rows"].empty());
    EXPECT_TRUE(report["sites"][0]["failure"].is_null()) << result.out;
    // Nothing is written beside the installed program; its data goes to the user's folder.
    EXPECT_FALSE(fs::exists(Prefix / "bin" / "Config.data"));
}

// The installed tessaro-cli runs the hidden browser from libexec/ without
// being told where it is.
TEST_F(InstalledProgramTest, ResolveFindsTheInstalledProbe)
{
    if (!DesktopBuilt)
        GTEST_SKIP() << "tessaro-probe is built only with the desktop program";
    LoopbackServer pages;
    ASSERT_TRUE(pages.running());
    // The page moves on only through script, so reaching /shop/item needs the probe that runs it.
    pages.reply("/go/7", 200, "<html><body><script>location.href = '/shop/item?id=7';</script></body></html>");
    pages.reply("/shop/item", 200, "<html><body>the shop</body></html>");
    std::ofstream(dataFolder / "Settings.ini")
        << "[Settings]\nShopDomainStems=127.0.0.1:" << pages.port() << "/shop\nProbeTimeLimit=20000\n";

    std::map<std::string, std::string> env = environment();
    // map::insert leaves existing keys alone; environment() holds none of these, so all three are
    // added empty.
    env.insert({{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"QT_QPA_PLATFORM", ""}});
    const ChildResult result = runChild((Prefix / "bin/tessaro-cli").string(), {"resolve", pages.url("/go/7")}, env);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, pages.url("/shop/item?id=7") + "\n") << result.err;
}

TEST_F(InstalledProgramTest, DesktopProgramStartsFromTheInstallFolder)
{
    if (!DesktopBuilt)
        GTEST_SKIP() << "the desktop program is built only in the desktop configuration";
    std::map<std::string, std::string> env = environment();
    // operator[] sets the value whether or not the key exists; the offscreen platform lets the
    // window start without a display.
    env["QT_QPA_PLATFORM"] = "offscreen";
    ChildProcess program((Prefix / "bin/tessaro").string(), {}, env);
    ASSERT_TRUE(program.started());
    // Still running after its start: the window is up and waits for the user.
    std::this_thread::sleep_for(std::chrono::seconds(3));
    // Ending within the three seconds counts as a failed start, and its output is printed.
    EXPECT_FALSE(program.hasEnded()) << program.output();
    program.stop();
    // As with the command-line program, starting leaves no data in the install folder.
    EXPECT_FALSE(fs::exists(Prefix / "bin" / "Config.data"));
}

} // namespace
} // namespace tessaro::test::installed_program_test
