// What a front end reads at start and tells the user about: Config.data in
// the shapes other tools and accidents leave it, host settings that cannot
// be used, and an extra certificate authority that cannot be read.
#include "settings/ConfigStore.h"
#include "settings/FirstStartDefaults.h"
#include "controls/HeadlessControlState.h"
#include "controls/MainWindowControls.h"
#include "settings/Settings.h"
#include "settings/StartState.h"
#include "util/text/Charset.h"

#include "support/FileBytes.h"
#include "support/HostileSite.h"
#include "support/TestAuthority.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace tessaro::settings::start_state_test {
namespace {

namespace fs = std::filesystem;

// The exclusion text handed to loadStartState and persistControls in every test here.
constexpr std::string_view ExcludeResults = "[超级列表框1]";
// The lines of a small stored state: one platform ticked, a keyword.
constexpr std::string_view StoredLines = "[Set]\n编辑框搜索词=奶粉\n选择框京东=真\n选择框淘宝=假\n";

using test::readBytes;
using test::writeBytes;

// Replaces each \n in lines with end. For example, "a\nb\n" with "\r\n" becomes "a\r\nb\r\n". This
// lets one set of stored lines be written with CRLF, lone CR or lone LF endings.
std::string withLineEnds(std::string_view lines, std::string_view end)
{
    std::string text;
    for (char c : lines) {
        if (c == '\n')
            text += end;
        else
            text += c;
    }
    return text;
}

bool contains(std::string_view text, std::string_view part)
{
    return text.find(part) != std::string_view::npos;
}

// True only when every box in both lists is ticked, which shows that the first-start defaults were
// applied.
bool allSitesAndPlatformsTicked(const controls::ControlState& state)
{
    for (std::string_view box : SiteCheckBoxes)
        if (!state.isChecked(box))
            return false;
    for (std::string_view box : PlatformCheckBoxes)
        if (!state.isChecked(box))
            return false;
    return true;
}

class StartStateTest : public testing::Test {
protected:
    // Each test gets its own temporary folder. A fatal failure in SetUp skips the test body, so no
    // test runs with a path built from an empty folder.
    void SetUp() override
    {
        dir = test::makeTempDir("tessaro-start");
        ASSERT_FALSE(dir.empty());
        path = dir / "Config.data";
    }

    // Runs the start-up load against Config.data in this folder and returns the notices the user
    // would see; an empty vector means a quiet start.
    std::vector<std::string> start(controls::HeadlessControlState& state, const Settings& settings = Settings())
    {
        return loadStartState(state, ConfigStore(path), ExcludeResults, settings);
    }

    fs::path dir;
    fs::path path;
};

struct StoredFileCase {
    const char* name;
    std::string bytes;
};

class ReadableConfig : public StartStateTest, public testing::WithParamInterface<StoredFileCase> {};

// Every readable shape loads the same keyword and ticks with no notice, and loading leaves the
// file's bytes unchanged.
TEST_P(ReadableConfig, LoadsTheStoredStatesWithoutANotice)
{
    writeBytes(path, GetParam().bytes);
    controls::HeadlessControlState state;
    EXPECT_EQ(start(state), std::vector<std::string>{});
    EXPECT_EQ(state.text(controls::KeywordBox), "奶粉");
    EXPECT_TRUE(state.isChecked(controls::JdBox));
    EXPECT_FALSE(state.isChecked(controls::TaobaoBox));
    EXPECT_EQ(readBytes(path), GetParam().bytes);
}

// GB18030 with CRLF is the written shape. UTF-8 text, a UTF-8 byte order mark, and lone CR or LF
// endings are recognised as well.
INSTANTIATE_TEST_SUITE_P(
    Shapes, ReadableConfig,
    testing::Values(
        StoredFileCase{"AsWritten", util::toGb18030(withLineEnds(StoredLines, "\r\n"))},
        StoredFileCase{"ByteOrderMark", "\xEF\xBB\xBF" + util::toGb18030(withLineEnds(StoredLines, "\r\n"))},
        StoredFileCase{"CarriageReturnsOnly", util::toGb18030(withLineEnds(StoredLines, "\r"))},
        StoredFileCase{"LineFeedsOnly", util::toGb18030(withLineEnds(StoredLines, "\n"))},
        StoredFileCase{"Utf8", withLineEnds(StoredLines, "\r\n")},
        StoredFileCase{"Utf8WithMarkAndCarriageReturns", "\xEF\xBB\xBF" + withLineEnds(StoredLines, "\r")}),
    [](const auto& info) { return std::string(info.param.name); });

class UnreadableConfig : public StartStateTest, public testing::WithParamInterface<StoredFileCase> {};

// A file with nothing usable is renamed to Config.data.unreadable and the first-start defaults are
// applied. One notice names both the old and the new file name.
TEST_P(UnreadableConfig, IsAFirstStartAndTheFileIsKeptAside)
{
    writeBytes(path, GetParam().bytes);
    controls::HeadlessControlState state;
    const std::vector<std::string> notices = start(state);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_TRUE(contains(notices[0], "Config.data")) << notices[0];
    EXPECT_TRUE(contains(notices[0], "Config.data.unreadable")) << notices[0];
    EXPECT_TRUE(allSitesAndPlatformsTicked(state));
    // The designed texts stay; nothing unreadable emptied them.
    EXPECT_EQ(state.text(controls::KeywordBox), "尿不湿");

    // The original name is freed, so the next start finds no file there.
    EXPECT_FALSE(fs::exists(path));
    EXPECT_EQ(readBytes(dir / "Config.data.unreadable"), GetParam().bytes);

    // Said once: the next start is an ordinary first start.
    controls::HeadlessControlState next;
    // The next start is quiet because the file that was set aside is not read again.
    EXPECT_EQ(start(next), std::vector<std::string>{});
    EXPECT_TRUE(allSitesAndPlatformsTicked(next));
}

// Empty, binary, sectionless and wrong-section files all count as unreadable.
INSTANTIATE_TEST_SUITE_P(
    Shapes, UnreadableConfig,
    testing::Values(StoredFileCase{"Empty", ""},
                    StoredFileCase{"Garbage", std::string("\x00\xff\x13garbage\x80\x81", 11)},
                    StoredFileCase{"NoSection", util::toGb18030("编辑框搜索词=奶粉\r\n选择框京东=真\r\n")},
                    StoredFileCase{"OtherSection", util::toGb18030("[Other]\r\n选择框京东=真\r\n")}),
    [](const auto& info) { return std::string(info.param.name); });

// When the set-aside name is already taken, the suffix -2 is added, so the earlier copy survives
// untouched.
TEST_F(StartStateTest, AFileKeptAsideIsNeverReplaced)
{
    writeBytes(dir / "Config.data.unreadable", "first");
    writeBytes(path, "second");
    controls::HeadlessControlState state;
    const std::vector<std::string> notices = start(state);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_TRUE(contains(notices[0], "Config.data.unreadable-2")) << notices[0];
    EXPECT_EQ(readBytes(dir / "Config.data.unreadable"), "first");
    EXPECT_EQ(readBytes(dir / "Config.data.unreadable-2"), "second");
}

// A directory at the config path cannot be read. Unlike an unreadable file it is not moved, the
// notice gives its full path, and saving is refused.
TEST_F(StartStateTest, AFileThatCannotBeReadIsAFirstStartAndStaysAsItIs)
{
    fs::create_directory(path);
    controls::HeadlessControlState state;
    const std::vector<std::string> notices = start(state);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_TRUE(contains(notices[0], path.string())) << notices[0];
    EXPECT_TRUE(allSitesAndPlatformsTicked(state));
    EXPECT_TRUE(fs::is_directory(path));
    EXPECT_FALSE(ConfigStore(path).persistControls(state, "写", ExcludeResults));

    // Readable by the time the program saves: still never written over with
    // the first-start choices this run holds.
    fs::remove(path);
    writeBytes(path, withLineEnds(StoredLines, "\r\n"));
    EXPECT_FALSE(ConfigStore(path).persistControls(state, "写", ExcludeResults));
    EXPECT_EQ(readBytes(path), withLineEnds(StoredLines, "\r\n"));
}

// Having no file at all gives the defaults with no notice, unlike an unreadable file.
TEST_F(StartStateTest, AMissingFileIsAQuietFirstStart)
{
    controls::HeadlessControlState state;
    EXPECT_EQ(start(state), std::vector<std::string>{});
    EXPECT_TRUE(allSitesAndPlatformsTicked(state));
}

// A UTF-8 file with a comment line is read and then saved whole in GB18030 with CRLF endings. The
// comment and the order of the lines are kept.
TEST_F(StartStateTest, AUtf8FileIsSavedBackWholeInGb18030)
{
    writeBytes(path, "; 注释\n" + withLineEnds(StoredLines, "\n"));
    controls::HeadlessControlState state;
    ASSERT_EQ(start(state), std::vector<std::string>{});
    state.setText(controls::KeywordBox, "纸尿裤");
    ASSERT_TRUE(ConfigStore(path).persistControls(state, "写", ExcludeResults));

    const std::string saved = util::fromGb18030(readBytes(path));
    // The comment stays first, and the changed keyword replaces the stored line where it stood.
    EXPECT_TRUE(saved.starts_with("; 注释\r\n[Set]\r\n编辑框搜索词=纸尿裤\r\n")) << saved;
    // One line per key: the UTF-8 lines were taken over, not kept beside new ones.
    std::size_t keywordLines = 0;
    // Counts each occurrence by restarting the search one byte past the previous hit.
    for (std::size_t at = saved.find("编辑框搜索词="); at != std::string::npos;
         at = saved.find("编辑框搜索词=", at + 1))
        ++keywordLines;
    EXPECT_EQ(keywordLines, 1u);
}

class UnusableHost : public testing::TestWithParam<std::string> {};

// Any unusable BaicaioHost value leaves an empty address, never the public default, and gives
// exactly one notice naming the key.
TEST_P(UnusableHost, IsNamedAndNeverReplacedByThePublicHost)
{
    const Settings settings = Settings::parse("[Settings]\nBaicaioHost=" + GetParam() + "\n");
    EXPECT_EQ(settings.baicaioHost(), SiteAddress{});
    // No address a request could go to: the HTTP client refuses it before connecting.
    EXPECT_FALSE(settings.baicaioHost().root().starts_with("http"));
    EXPECT_EQ(settings.unusableHostSettings(), std::vector<std::string>{"BaicaioHost"});

    const std::vector<std::string> notices = settingsNotices(settings);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_TRUE(contains(notices[0], "BaicaioHost")) << notices[0];
}

// The rejected values come from the shared test helper, seeded with a usable host and port.
INSTANTIATE_TEST_SUITE_P(Values, UnusableHost, testing::ValuesIn(test::unusableHostValues("127.0.0.1:8080")));

TEST(Settings, ABlankHostIsTheDefaultAndUsableOnesAreKept)
{
    const Settings settings = Settings::parse("[Settings]\nBaicaioHost=\nMeidebiHost=HTTP://Mirror.Example:8080/\n");
    EXPECT_EQ(settings.baicaioHost(), Settings().baicaioHost());
    EXPECT_EQ(settings.meidebiHost().root(), "http://mirror.example:8080");
    EXPECT_EQ(settings.unusableHostSettings(), std::vector<std::string>{});
    EXPECT_EQ(settingsNotices(settings), std::vector<std::string>{});
}

// The UTF-8 byte order mark before the first section is skipped.
TEST(Settings, AFileWithAByteOrderMarkIsRead)
{
    const Settings settings = Settings::parse("\xEF\xBB\xBF[Settings]\r\nBaicaioHost=127.0.0.1:41002\r\n");
    EXPECT_EQ(settings.baicaioHost().root(), "https://127.0.0.1:41002");
}

// Four unreadable cases each give exactly one notice naming TlsCaFile: a directory, a missing
// file, PEM text with bad base64, and raw DER bytes. A generated authority's certificate gives no
// notice.
TEST(Settings, AnExtraAuthorityThatCannotBeReadIsNamed)
{
    const fs::path dir = test::makeTempDir("tessaro-ca");
    writeBytes(dir / "not-pem.pem", "-----BEGIN CERTIFICATE-----\nnot base64\n-----END CERTIFICATE-----\n");
    writeBytes(dir / "der.crt", std::string("\x30\x82\x01\x0a\x02\x82", 6));
    for (const fs::path& unreadable : {dir, dir / "missing.pem", dir / "not-pem.pem", dir / "der.crt"}) {
        const Settings settings = Settings::parse("[Settings]\nTlsCaFile=" + unreadable.string() + "\n");
        const std::vector<std::string> notices = settingsNotices(settings);
        ASSERT_EQ(notices.size(), 1u) << unreadable;
        EXPECT_TRUE(contains(notices[0], "TlsCaFile")) << notices[0];
    }

    // ok() is checked before the authority's certificate path is used.
    const test::TestAuthority authority;
    ASSERT_TRUE(authority.ok());
    const Settings usable = Settings::parse("[Settings]\nTlsCaFile=" + authority.caCertificate().string() + "\n");
    EXPECT_EQ(settingsNotices(usable), std::vector<std::string>{});
}

} // namespace
} // namespace tessaro::settings::start_state_test
