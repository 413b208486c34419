#include "settings/ConfigStore.h"
#include "controls/HeadlessControlState.h"
#include "controls/MainWindowControls.h"
#include "util/text/Charset.h"

#include "support/FileBytes.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

namespace tessaro::settings::config_store_test {
namespace {

namespace fs = std::filesystem;
using test::readBytes;
using test::writeBytes;

constexpr std::string_view Load = "读";
constexpr std::string_view Save = "写";
constexpr std::string_view ExcludeResults = "[超级列表框1]";

// A file written as the program writes Config.data: GB18030, CR LF.
void writeConfig(const fs::path& path, std::string_view utf8Lines)
{
    std::string crlf;
    for (char c : utf8Lines) {
        if (c == '\n')
            crlf += '\r';
        crlf += c;
    }
    writeBytes(path, util::toGb18030(crlf));
}

bool contains(std::string_view haystack, std::string_view needle)
{
    return haystack.find(needle) != std::string_view::npos;
}

// The GB18030 bytes of one stored line, line end included.
std::string storedLine(std::string_view key, std::string_view value)
{
    return util::toGb18030(std::string(key) + "=" + std::string(value) + "\r\n");
}

class ConfigStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = test::makeTempDir("tessaro-config");
        ASSERT_FALSE(dir.empty());
        path = dir / "Config.data";
    }

    bool save(controls::ControlState& state, std::string_view exclusions = ExcludeResults)
    {
        return ConfigStore(path).persistControls(state, Save, exclusions);
    }
    bool load(controls::ControlState& state, std::string_view exclusions = ExcludeResults)
    {
        return ConfigStore(path).persistControls(state, Load, exclusions);
    }

    fs::path dir;
    fs::path path;
};

struct EditBoxCase {
    const char* label;
    std::string text;
    std::string stored;
    std::string loaded;
};

class EditBoxRoundTrip : public ConfigStoreTest, public ::testing::WithParamInterface<EditBoxCase> {};

TEST_P(EditBoxRoundTrip, StoresAndLoadsBack)
{
    const EditBoxCase& c = GetParam();
    controls::HeadlessControlState before;
    before.setText(controls::KeywordBox, c.text);
    ASSERT_TRUE(save(before));
    EXPECT_TRUE(contains(readBytes(path), storedLine(controls::KeywordBox, c.stored)))
        << "stored as: " << readBytes(path);

    controls::HeadlessControlState after;
    ASSERT_TRUE(load(after));
    EXPECT_EQ(after.text(controls::KeywordBox), c.loaded);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EditBoxRoundTrip,
    ::testing::Values(
        EditBoxCase{"TwoLines", "a\r\nb", "a#主换行符#b", "a\r\nb"},
        EditBoxCase{"BlanksTrimmed", " \u3000尿不湿 \u3000 ", "尿不湿", "尿不湿"}, EditBoxCase{"Empty", "", "", ""},
        EditBoxCase{"OutsideGbk", "奶粉\U0001F600\U00020000", "奶粉\U0001F600\U00020000", "奶粉\U0001F600\U00020000"},
        // A reader drops one pair of enclosing quotes, so such a text is
        // written inside one more pair.
        EditBoxCase{"EnclosingQuotes", "\"a b\"", "\"\"a b\"\"", "\"a b\""},
        EditBoxCase{"EnclosingSingleQuotes", "'x'", "\"'x'\"", "'x'"},
        // A lone line break must not end the stored line.
        EditBoxCase{"LoneLineFeed", "a\nb\rc", "a#主换行符#b#主换行符#c", "a\r\nb\r\nc"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(ConfigStoreTest, FileIsGb18030WithCrLfLineEnds)
{
    controls::HeadlessControlState state;
    state.setChecked(controls::TaobaoBox, true);
    state.setText(controls::MonitorWordsBox, "\U0001F600");
    ASSERT_TRUE(save(state));
    const std::string bytes = readBytes(path);

    EXPECT_TRUE(bytes.starts_with("[Set]\r\n"));
    // 编辑框搜索词=尿不湿, 选择框淘宝=真 and the emoji, byte by byte.
    EXPECT_TRUE(contains(bytes, "\xb1\xe0\xbc\xad\xbf\xf2\xcb\xd1\xcb\xf7\xb4\xca=\xc4\xf2\xb2\xbb\xca\xaa\r\n"));
    EXPECT_TRUE(contains(bytes, "=\xd5\xe6\r\n"));
    EXPECT_TRUE(contains(bytes, "=\x94\x39\xfc\x36\r\n"));
    EXPECT_TRUE(bytes.ends_with("\r\n"));
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\n') {
            ASSERT_TRUE(i > 0 && bytes[i - 1] == '\r') << "bare LF at " << i;
        }
    }
    EXPECT_FALSE(util::isValidUtf8(bytes));
    // It holds push keys: a new file is its owner's alone.
    EXPECT_EQ(fs::status(path).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(ConfigStoreTest, StoresEveryKindOnlyForNamedControls)
{
    controls::HeadlessControlState state;
    state.appendRow(controls::ResultReportList, controls::ReportRow{0, {"result"}});
    ASSERT_TRUE(save(state));
    const std::string text = util::fromGb18030(readBytes(path));

    for (const char* key : {controls::LinkBox, controls::MachineIdBox, controls::UpdateNoticeCountBox,
                            controls::StartMonitoringBox, controls::ShenmezhidemaiBox, controls::MonitorReportList})
        EXPECT_TRUE(contains(text, std::string("\r\n") + key + "=")) << key;
    for (const char* key : {controls::ResultReportList, controls::SuggestionListBox, controls::SiteRowLabel,
                            controls::SearchButton, controls::MainStatusBar})
        EXPECT_FALSE(contains(text, std::string("\r\n") + key + "=")) << key;
    // Kind by kind: edit boxes, then check boxes, then report lists.
    EXPECT_LT(text.find("编辑框链接="), text.find("选择框聚超值="));
    EXPECT_LT(text.find("选择框开始监控="), text.find("超级列表框2="));
}

struct CheckBoxCase {
    const char* label;
    std::optional<std::string> stored; // nothing: no key in the file
    bool before;
    bool after;
};

class CheckBoxLoad : public ConfigStoreTest, public ::testing::WithParamInterface<CheckBoxCase> {};

TEST_P(CheckBoxLoad, OnlyTheTwoWordsChangeTheBox)
{
    const CheckBoxCase& c = GetParam();
    writeConfig(path, c.stored ? "[Set]\n选择框京东=" + *c.stored + "\n" : std::string("[Set]\n"));
    controls::HeadlessControlState state;
    state.setChecked(controls::JdBox, c.before);
    ASSERT_TRUE(load(state));
    EXPECT_EQ(state.isChecked(controls::JdBox), c.after);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CheckBoxLoad,
    ::testing::Values(CheckBoxCase{"TrueTicks", "真", false, true}, CheckBoxCase{"FalseUnticks", "假", true, false},
                      CheckBoxCase{"HandEditedOneLeavesTicked", "1", true, true},
                      CheckBoxCase{"HandEditedOneLeavesUnticked", "1", false, false},
                      CheckBoxCase{"MissingKeyLeaves", std::nullopt, true, true},
                      CheckBoxCase{"BlanksAroundValue", "  真\t", false, true},
                      CheckBoxCase{"QuotedValue", "\"假\"", true, false}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(ConfigStoreTest, CheckBoxRoundTrip)
{
    controls::HeadlessControlState before;
    before.setChecked(controls::StartMonitoringBox, true);
    ASSERT_TRUE(save(before));
    const std::string bytes = readBytes(path);
    EXPECT_TRUE(contains(bytes, storedLine(controls::StartMonitoringBox, "真")));
    EXPECT_TRUE(contains(bytes, storedLine(controls::JdBox, "假")));

    controls::HeadlessControlState after;
    after.setChecked(controls::JdBox, true);
    ASSERT_TRUE(load(after));
    EXPECT_TRUE(after.isChecked(controls::StartMonitoringBox));
    EXPECT_FALSE(after.isChecked(controls::JdBox));
}

TEST_F(ConfigStoreTest, MonitorListRowsAreStoredWithMarkers)
{
    controls::HeadlessControlState before;
    before.appendRow(controls::MonitorReportList, controls::ReportRow{1, {"x", "y"}});
    ASSERT_TRUE(save(before));
    EXPECT_TRUE(contains(readBytes(path), storedLine(controls::MonitorReportList, "1|-|x|-|y|-|#主换行符#")));

    before.appendRow(controls::MonitorReportList, controls::ReportRow{0, {"第一行\r\n第二行", ""}});
    ASSERT_TRUE(save(before));
    EXPECT_TRUE(contains(readBytes(path),
                         storedLine(controls::MonitorReportList,
                                    "1|-|x|-|y|-|#主换行符#0|-|第一行#子换行符#第二行|-||-|#主换行符#")));

    controls::HeadlessControlState after;
    ASSERT_TRUE(load(after));
    EXPECT_EQ(after.rows(controls::MonitorReportList), before.rows(controls::MonitorReportList));
}

TEST_F(ConfigStoreTest, LoadingAppendsRowsWithoutEmptyingTheList)
{
    writeConfig(path, "[Set]\n超级列表框2=1|-|x|-|y|-|#主换行符#\n");
    controls::HeadlessControlState state;
    state.appendRow(controls::MonitorReportList, controls::ReportRow{0, {"kept", "row"}});
    ASSERT_TRUE(load(state));
    ASSERT_TRUE(load(state));
    EXPECT_EQ(state.rows(controls::MonitorReportList),
              (std::vector<controls::ReportRow>{{0, {"kept", "row"}}, {1, {"x", "y"}}, {1, {"x", "y"}}}));
}

TEST_F(ConfigStoreTest, MalformedRowLines)
{
    // A line without "|-|" gives a row of its leading number and no cells;
    // empty lines give nothing; a last row without its closing "|-|" still
    // keeps its cell.
    writeConfig(path, "[Set]\n超级列表框2=7abc#主换行符##主换行符#x#主换行符#-3|-|p|-|#主换行符#2|-|q\n");
    controls::HeadlessControlState state;
    ASSERT_TRUE(load(state));
    EXPECT_EQ(state.rows(controls::MonitorReportList),
              (std::vector<controls::ReportRow>{{7, {}}, {0, {}}, {-3, {"p"}}, {2, {"q"}}}));
}

TEST_F(ConfigStoreTest, EmptyListIsStoredAsEmptyValueAndLoadsNothing)
{
    controls::HeadlessControlState before;
    ASSERT_TRUE(save(before));
    EXPECT_TRUE(contains(readBytes(path), storedLine(controls::MonitorReportList, "")));
    controls::HeadlessControlState after;
    ASSERT_TRUE(load(after));
    EXPECT_TRUE(after.rows(controls::MonitorReportList).empty());
}

TEST_F(ConfigStoreTest, ValuesBeyondTenKilobytesRoundTrip)
{
    controls::HeadlessControlState before;
    for (int i = 0; i < 300; ++i)
        before.appendRow(controls::MonitorReportList,
                         controls::ReportRow{i % 2,
                                             {"监控词" + std::to_string(i), "过滤词", "0", "99999",
                                              "什么值得买,白菜哦", "淘宝,京东", "key-" + std::to_string(i)}});
    const std::string longText(20000, 'k');
    before.setText(controls::PushKeyBox, longText);
    ASSERT_TRUE(save(before));
    ASSERT_GT(readBytes(path).size(), 2u * 10240u);

    controls::HeadlessControlState after;
    ASSERT_TRUE(load(after));
    EXPECT_EQ(after.rows(controls::MonitorReportList), before.rows(controls::MonitorReportList));
    EXPECT_EQ(after.text(controls::PushKeyBox), longText);
}

TEST_F(ConfigStoreTest, ExcludedListIsNeitherSavedNorLoaded)
{
    controls::HeadlessControlState before;
    before.appendRow(controls::ResultReportList, controls::ReportRow{0, {"deal"}});
    ASSERT_TRUE(save(before));
    EXPECT_FALSE(contains(util::fromGb18030(readBytes(path)), controls::ResultReportList));

    writeConfig(path, "[Set]\n超级列表框1=0|-|stale|-|#主换行符#\n超级列表框2=1|-|m|-|#主换行符#\n");
    controls::HeadlessControlState after;
    ASSERT_TRUE(load(after));
    EXPECT_TRUE(after.rows(controls::ResultReportList).empty());
    EXPECT_EQ(after.rows(controls::MonitorReportList).size(), 1u);

    // Without exclusions the same file fills it.
    controls::HeadlessControlState unfiltered;
    ASSERT_TRUE(load(unfiltered, ""));
    EXPECT_EQ(unfiltered.rows(controls::ResultReportList), (std::vector<controls::ReportRow>{{0, {"stale"}}}));
}

TEST_F(ConfigStoreTest, MissingFileLoadsNothing)
{
    controls::HeadlessControlState state;
    state.setChecked(controls::TaobaoBox, true);
    EXPECT_TRUE(load(state));
    EXPECT_EQ(state.text(controls::KeywordBox), "尿不湿");
    EXPECT_EQ(state.text(controls::IntervalBox), "1");
    EXPECT_TRUE(state.isChecked(controls::TaobaoBox));
    EXPECT_FALSE(fs::exists(path));
}

TEST_F(ConfigStoreTest, MissingKeysEmptyEditBoxesAndSelectFirstItem)
{
    const std::vector<controls::DesignedControl>
        controls{{.name = "编辑框甲", .kind = controls::ControlKind::EditBox, .text = "designed"},
                 {.name = "编辑框乙", .kind = controls::ControlKind::EditBox, .text = "designed"},
                 {"组合框甲", controls::ControlKind::ComboBox},
                 {"组合框乙", controls::ControlKind::ComboBox},
                 {"选择框甲", controls::ControlKind::CheckBox},
                 {"单选框甲", controls::ControlKind::RadioButton},
                 {"超级列表框甲", controls::ControlKind::ReportList}};
    writeConfig(path, "[Set]\n编辑框乙=stored\n组合框乙=3\n单选框甲=真\n");
    controls::HeadlessControlState state(controls);
    state.setSelection("组合框甲", 5);
    state.setChecked("选择框甲", true);
    state.appendRow("超级列表框甲", controls::ReportRow{1, {"r"}});
    ASSERT_TRUE(load(state));

    EXPECT_EQ(state.text("编辑框甲"), "");
    EXPECT_EQ(state.text("编辑框乙"), "stored");
    EXPECT_EQ(state.selection("组合框甲"), 0);
    EXPECT_EQ(state.selection("组合框乙"), 3);
    EXPECT_TRUE(state.isChecked("选择框甲"));
    EXPECT_TRUE(state.isChecked("单选框甲"));
    EXPECT_EQ(state.rows("超级列表框甲").size(), 1u);
}

TEST_F(ConfigStoreTest, KindIsTheFirstKindWordInTheName)
{
    // "编辑框" is tested before "超级列表框", "组合框" before "选择框".
    const std::vector<controls::DesignedControl> controls{{"超级列表框编辑框", controls::ControlKind::ReportList},
                                                          {"选择框组合框", controls::ControlKind::CheckBox},
                                                          {"单选框乙", controls::ControlKind::RadioButton}};
    controls::HeadlessControlState state(controls);
    state.setText("超级列表框编辑框", "as text");
    state.setSelection("选择框组合框", 2);
    state.setChecked("单选框乙", true);
    ASSERT_TRUE(save(state, ""));
    const std::string bytes = readBytes(path);
    EXPECT_TRUE(contains(bytes, storedLine("超级列表框编辑框", "as text")));
    EXPECT_TRUE(contains(bytes, storedLine("选择框组合框", "2")));
    EXPECT_TRUE(contains(bytes, storedLine("单选框乙", "真")));
}

TEST_F(ConfigStoreTest, SaveKeepsEverythingThatIsNoControl)
{
    // Comments, other sections, unknown keys and even bytes that are no
    // valid GB18030 stay as they were; only the controls' keys change.
    const std::string before =
        util::toGb18030("; 注释\r\n[其它]\r\n编辑框搜索词=别的节\r\n\r\n[Set]\r\n未知键=保留\r\n")
        + "raw=\xff\xfe\x80\r\n" + util::toGb18030("编辑框搜索词=旧\r\n[尾]\r\nz=1\r\n");
    writeBytes(path, before);
    const std::vector<controls::DesignedControl>
        controls{{.name = controls::KeywordBox, .kind = controls::ControlKind::EditBox, .text = "新"},
                 {"选择框甲", controls::ControlKind::CheckBox}};
    controls::HeadlessControlState state(controls);
    ASSERT_TRUE(save(state));

    const std::string expected =
        util::toGb18030("; 注释\r\n[其它]\r\n编辑框搜索词=别的节\r\n\r\n[Set]\r\n未知键=保留\r\n")
        + "raw=\xff\xfe\x80\r\n" + util::toGb18030("编辑框搜索词=新\r\n选择框甲=假\r\n[尾]\r\nz=1\r\n");
    EXPECT_EQ(readBytes(path), expected);
}

TEST_F(ConfigStoreTest, EveryModeButLoadSaves)
{
    for (std::string_view mode : {"写", "", "load"}) {
        fs::remove(path);
        controls::HeadlessControlState state;
        EXPECT_TRUE(ConfigStore(path).persistControls(state, mode, ExcludeResults)) << mode;
        EXPECT_TRUE(fs::exists(path)) << mode;
    }
}

TEST_F(ConfigStoreTest, FailedSaveLeavesOldFileWhole)
{
    writeConfig(path, "[Set]\n编辑框搜索词=旧\n");
    const std::string old = readBytes(path);
    bool writerCalled = false;
    ConfigStore store(path, [&](const fs::path&, std::string_view) {
        writerCalled = true;
        return false;
    });
    controls::HeadlessControlState state;
    EXPECT_FALSE(store.persistControls(state, Save, ExcludeResults));
    EXPECT_TRUE(writerCalled);
    EXPECT_EQ(readBytes(path), old);
}

TEST_F(ConfigStoreTest, UnreadableFileIsNeitherLoadedNorOverwritten)
{
    // A folder where the file should be: nothing can be read from it, and a
    // save must not replace what it cannot read.
    fs::create_directory(path);
    controls::HeadlessControlState state;
    EXPECT_FALSE(load(state));
    EXPECT_FALSE(save(state));
    EXPECT_TRUE(fs::is_directory(path));
    EXPECT_EQ(state.text(controls::KeywordBox), "尿不湿");
}

TEST_F(ConfigStoreTest, DefaultPathIsInTheDataDirectory)
{
    ASSERT_NE(std::getenv("TESSARO_HOME"), nullptr);
    EXPECT_EQ(ConfigStore().filePath(), fs::path(std::getenv("TESSARO_HOME")) / "Config.data");
}

} // namespace
} // namespace tessaro::settings::config_store_test
