// Starting with the system: the XDG autostart entry that names the program,
// its place (the user's folder, else the machine-wide one), its removal and
// the titles the question ends with.
#include "platform/Autostart.h"
#include "controls/HeadlessUiDispatcher.h"

#include "support/ChildProcess.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

using namespace tessaro;
using controls::MessageBoxAnswer;
using platform::AutostartPlaces;

namespace autostart_test {
namespace {

// Reads the whole file in binary mode, so a comparison sees the exact bytes written, newlines
// included; a file that cannot be opened gives an empty string.
std::string readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// desktop-file-validate from PATH; empty when it is not installed.
std::filesystem::path findValidator()
{
    // PATH may be unset, so getenv can return null; that case becomes an empty list, and the loop
    // then finds nothing and returns an empty path.
    const char* path = std::getenv("PATH");
    std::istringstream folders(path ? path : "");
    // Splits PATH on ':'; an empty entry, as in "a::b", is skipped by the check below instead of
    // being looked up in the current folder.
    for (std::string folder; std::getline(folders, folder, ':');) {
        const std::filesystem::path candidate = std::filesystem::path(folder) / "desktop-file-validate";
        if (!folder.empty() && std::filesystem::exists(candidate))
            return candidate;
    }
    return {};
}

// A test home: the user's folder under XDG_CONFIG_HOME of a temporary folder,
// and a "machine-wide" folder of its own.
struct TestHome {
    // Each TestHome gets its own temporary root, so tests never see each other's entries. No
    // autostart folder is created here: one appears only when the code under test makes it, and
    // CancelChangesNothing depends on that.
    TestHome()
    {
        const std::filesystem::path home = test::makeTempDir("tessaro-autostart");
        configHome = home / "config";
        places.userFolder = configHome / "autostart";
        places.systemFolder = home / "etc-xdg-autostart";
    }

    // Makes the user's folder unusable: its parent is a plain file.
    void blockUserFolder()
    {
        // Creates only the temporary root, then puts a regular file where configHome would be, so
        // any later attempt to create configHome/autostart fails.
        std::filesystem::create_directories(configHome.parent_path());
        std::ofstream(configHome) << "not a folder";
    }

    // Parent of places.userFolder, kept so that blockUserFolder can replace it with a file.
    std::filesystem::path configHome;
    AutostartPlaces places;
};

// Asks the question with `answer` and returns the box titles shown after it.
std::vector<std::string> answerQuestion(controls::MessageBoxAnswer answer, const std::filesystem::path& program,
                                        const AutostartPlaces& places)
{
    // Output is written to a local stream and then discarded; every box the dispatcher is asked to
    // show gets `answer` and is recorded.
    std::ostringstream out;
    controls::HeadlessUiDispatcher ui(out, {.answer = answer});
    platform::setUpStartWithSystem(ui, program, places);
    const auto boxes = ui.messageBoxes();
    // The first recorded box must be the question; when there is none, an empty list is returned
    // so boxes[0] is never read from an empty vector.
    EXPECT_FALSE(boxes.empty());
    if (boxes.empty())
        return {};
    // The question has fixed text, an empty title and three buttons. Each box after it is an
    // outcome notice that carries its message in the title and has empty text, so only those
    // titles are returned. For example, a Yes that writes the entry gives one more box, and so one
    // title.
    EXPECT_EQ(boxes[0].text, "需要设置开机启动本软件吗？");
    EXPECT_EQ(boxes[0].title, "");
    EXPECT_EQ(boxes[0].buttons, controls::MessageBoxButtons::YesNoCancel);
    std::vector<std::string> titles;
    for (std::size_t i = 1; i < boxes.size(); ++i) {
        EXPECT_EQ(boxes[i].text, "");
        titles.push_back(boxes[i].title);
    }
    return titles;
}

// The program path used by every test that goes through the question; its entry file is
// "tessaro.desktop".
const std::filesystem::path Program = "/usr/bin/tessaro";

} // namespace

// The entry name is the program's file name with every blank removed, plus ".desktop": "tes
// saro.bin" gives "tessaro.bin.desktop". The folder part plays no role, even when it holds a
// blank.
TEST(Autostart, EntryNameIsTheProgramFileWithoutBlanks)
{
    EXPECT_EQ(platform::autostartEntryName("/usr/bin/tessaro"), "tessaro.desktop");
    EXPECT_EQ(platform::autostartEntryName("/opt/my apps/tes saro.bin"), "tessaro.bin.desktop");
}

// name becomes the test's suffix through the naming lambda of the instantiation, so it must be a
// valid test name.
struct ExecCase {
    const char* name;
    const char* program;
    const char* exec; // the Exec line as written in the file
};

class AutostartExec : public testing::TestWithParam<ExecCase> {};

// The search includes the newlines on both sides, so the expected Exec text must be a whole line
// of the entry and not the start of a longer one.
TEST_P(AutostartExec, QuotesTheProgramAsTheDesktopEntryFormatAsks)
{
    const std::string text = platform::autostartEntryText(GetParam().program);
    EXPECT_NE(text.find(std::string("\nExec=") + GetParam().exec + "\n"), std::string::npos) << text;
}

// The path is always double-quoted after the env prefix. Blanks and non-ASCII characters pass
// through unchanged inside the quotes, and a '%' is written as "%%", because the desktop entry
// format uses it to start field codes.
INSTANTIATE_TEST_SUITE_P(
    Paths, AutostartExec,
    testing::Values(ExecCase{"plain", "/usr/bin/tessaro", R"(env TESSARO_AUTOSTART=1 "/usr/bin/tessaro")"},
                    ExecCase{"blank", "/opt/my apps/tessaro", R"(env TESSARO_AUTOSTART=1 "/opt/my apps/tessaro")"},
                    // Inside quotes '"', '`', '$' and '\' take a backslash,
                    // and the string value doubles every backslash.
                    ExecCase{"reserved", "/opt/a\"b`c$d\\e/tessaro",
                             R"(env TESSARO_AUTOSTART=1 "/opt/a\\"b\\`c\\$d\\\\e/tessaro")"},
                    ExecCase{"percent", "/opt/100%/tessaro", R"(env TESSARO_AUTOSTART=1 "/opt/100%%/tessaro")"},
                    ExecCase{"unicode", "/opt/软件/tessaro", R"(env TESSARO_AUTOSTART=1 "/opt/软件/tessaro")"}),
    [](const testing::TestParamInfo<ExecCase>& info) { return std::string(info.param.name); });

// A relative path, or one that holds a newline, gives empty entry text; installAutostartEntry then
// fails and no file is written.
TEST(Autostart, RefusesAPathAnExecLineCannotHold)
{
    EXPECT_EQ(platform::autostartEntryText("tessaro"), "");
    EXPECT_EQ(platform::autostartEntryText("/opt/a\nb/tessaro"), "");
    TestHome home;
    EXPECT_FALSE(platform::installAutostartEntry("relative/tessaro", home.places));
    EXPECT_FALSE(std::filesystem::exists(home.places.userFolder / "tessaro.desktop"));
}

// Runs the system's desktop-file-validate on real entries and expects exit code 0. The test is
// skipped where the tool is not on PATH.
TEST(Autostart, WrittenEntriesPassTheValidator)
{
    const std::filesystem::path validator = findValidator();
    if (validator.empty())
        GTEST_SKIP() << "desktop-file-validate is not installed";
    TestHome home;
    // Both programs are named "tessaro", so the second install replaces the first entry; each one
    // is validated right after it is written.
    for (const char* program : {"/usr/bin/tessaro", "/opt/a\"b`c$d\\e 100%/tessaro"}) {
        ASSERT_TRUE(platform::installAutostartEntry(program, home.places));
        const test::ChildResult result =
            test::runChild(validator.string(),
                           {(home.places.userFolder / platform::autostartEntryName(program)).string()});
        EXPECT_EQ(result.exitCode, 0) << program << "\n" << result.out << result.err;
    }
}

TEST(Autostart, UserFolderFollowsTheEnvironment)
{
    // The old values are copied into strings so they can be put back at the end; a variable that
    // was unset is unset again instead of being set to empty.
    const char* savedConfig = std::getenv("XDG_CONFIG_HOME");
    const char* savedHome = std::getenv("HOME");
    const std::string oldConfig = savedConfig ? savedConfig : "";
    const std::string oldHome = savedHome ? savedHome : "";

    setenv("HOME", "/home/someone", 1);
    setenv("XDG_CONFIG_HOME", "/tmp/cfg", 1);
    // An absolute XDG_CONFIG_HOME gives <it>/autostart; a relative or missing one falls back to
    // HOME/.config/autostart. The machine-wide folder does not depend on these variables.
    EXPECT_EQ(AutostartPlaces::fromEnvironment().userFolder, "/tmp/cfg/autostart");
    // A relative XDG_CONFIG_HOME is not a base directory.
    setenv("XDG_CONFIG_HOME", "cfg", 1);
    EXPECT_EQ(AutostartPlaces::fromEnvironment().userFolder, "/home/someone/.config/autostart");
    unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(AutostartPlaces::fromEnvironment().userFolder, "/home/someone/.config/autostart");
    EXPECT_EQ(AutostartPlaces::fromEnvironment().systemFolder, "/etc/xdg/autostart");

    savedConfig ? setenv("XDG_CONFIG_HOME", oldConfig.c_str(), 1) : unsetenv("XDG_CONFIG_HOME");
    savedHome ? setenv("HOME", oldHome.c_str(), 1) : unsetenv("HOME");
}

TEST(Autostart, RunningProgramIsThisExecutable)
{
    // The test binary is named platform_tests, so the running program must resolve to an absolute
    // path ending in that name.
    const std::filesystem::path program = platform::runningProgram();
    EXPECT_TRUE(program.is_absolute());
    EXPECT_EQ(program.filename(), "platform_tests");
}

// The first Yes creates the user folder and the entry. The second Yes, made over a stale file,
// restores the exact generated text. Afterwards the folder holds that one file, and the
// machine-wide folder has none.
TEST(Autostart, YesWritesTheUserEntryAndYesAgainReplacesIt)
{
    TestHome home;
    const std::filesystem::path entry = home.places.userFolder / "tessaro.desktop";
    EXPECT_EQ(answerQuestion(controls::MessageBoxAnswer::Yes, Program, home.places),
              std::vector<std::string>{"设置成功"});
    EXPECT_EQ(readFile(entry), platform::autostartEntryText(Program));

    // Replaces the entry's content so the second Yes can be seen to rewrite an existing file
    // rather than keep it.
    std::ofstream(entry) << "stale";
    EXPECT_EQ(answerQuestion(controls::MessageBoxAnswer::Yes, Program, home.places),
              std::vector<std::string>{"设置成功"});
    EXPECT_EQ(readFile(entry), platform::autostartEntryText(Program));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(home.places.userFolder), {}), 1);
    EXPECT_FALSE(std::filesystem::exists(home.places.systemFolder / "tessaro.desktop"));
}

// When the user folder is blocked, Yes still succeeds by writing the entry to the machine-wide
// folder.
TEST(Autostart, FallsBackToTheMachineWideFolderThenFails)
{
    TestHome home;
    home.blockUserFolder();
    EXPECT_EQ(answerQuestion(controls::MessageBoxAnswer::Yes, Program, home.places),
              std::vector<std::string>{"设置成功"});
    EXPECT_EQ(readFile(home.places.systemFolder / "tessaro.desktop"), platform::autostartEntryText(Program));

    // The machine-wide folder cannot be made either: its parent is a file.
    std::filesystem::remove_all(home.places.systemFolder);
    // Turns the old machine-wide folder into a file and points systemFolder at a folder below it,
    // so neither place can be created and the second box carries the other title.
    std::ofstream(home.places.systemFolder) << "not a folder";
    home.places.systemFolder /= "autostart";
    EXPECT_EQ(answerQuestion(controls::MessageBoxAnswer::Yes, Program, home.places),
              std::vector<std::string>{"设置失败"});
}

// A No with no entry anywhere reports a different title than a No that removed something. Only the
// program's own entry is removed from each folder; other entries are kept.
TEST(Autostart, NoRemovesEntriesFromBothFolders)
{
    TestHome home;
    EXPECT_EQ(answerQuestion(controls::MessageBoxAnswer::No, Program, home.places),
              std::vector<std::string>{"取消开机启动失败"});

    std::filesystem::create_directories(home.places.userFolder);
    std::filesystem::create_directories(home.places.systemFolder);
    std::ofstream(home.places.userFolder / "tessaro.desktop") << platform::autostartEntryText(Program);
    std::ofstream(home.places.systemFolder / "tessaro.desktop") << platform::autostartEntryText(Program);
    std::ofstream(home.places.userFolder / "other.desktop") << "kept";
    EXPECT_EQ(answerQuestion(controls::MessageBoxAnswer::No, Program, home.places),
              std::vector<std::string>{"已经取消开机启动"});
    EXPECT_FALSE(std::filesystem::exists(home.places.userFolder / "tessaro.desktop"));
    EXPECT_FALSE(std::filesystem::exists(home.places.systemFolder / "tessaro.desktop"));
    EXPECT_TRUE(std::filesystem::exists(home.places.userFolder / "other.desktop"));

    // The machine-wide entry alone counts as well.
    std::ofstream(home.places.systemFolder / "tessaro.desktop") << platform::autostartEntryText(Program);
    EXPECT_EQ(answerQuestion(controls::MessageBoxAnswer::No, Program, home.places),
              std::vector<std::string>{"已经取消开机启动"});
}

TEST(Autostart, CancelChangesNothing)
{
    TestHome home;
    // A Cancel shows nothing after the question and does not even create the user folder; an entry
    // installed beforehand is left in place.
    EXPECT_TRUE(answerQuestion(controls::MessageBoxAnswer::Cancel, Program, home.places).empty());
    EXPECT_FALSE(std::filesystem::exists(home.places.userFolder));

    ASSERT_TRUE(platform::installAutostartEntry(Program, home.places));
    EXPECT_TRUE(answerQuestion(controls::MessageBoxAnswer::Cancel, Program, home.places).empty());
    EXPECT_TRUE(std::filesystem::exists(home.places.userFolder / "tessaro.desktop"));
}

} // namespace autostart_test
