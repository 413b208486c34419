// tessaro-cli rules end to end: the built program run as a child process
// against a loopback 即时达 service and a loopback copy of our service,
// with Config.data read back after each step.
#include "settings/ConfigStore.h"
#include "controls/HeadlessControlState.h"
#include "controls/MainWindowControls.h"

#include "TerminalOutput.h"

#include "support/BuiltPrograms.h"
#include "support/ChildProcess.h"
#include "support/FileBytes.h"
#include "support/LoopbackServer.h"
#include "support/ServiceFake.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

namespace tessaro::test::rules_command_test {
namespace {

class RulesCommandTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(jishida.running());
        ASSERT_TRUE(service.running());
        jishida.route("/send", [this](const httplib::Request& request, httplib::Response& response) {
            std::lock_guard lock(mutex);
            bindings.push_back(request.get_param_value("key"));
            response.set_content(request.get_param_value("key") == "good" ? "{\"success\":true}"
                                                                          : "{\"success\":false}",
                                 "application/json");
        });
        service.onUpload([this](const std::string& body) {
            std::lock_guard lock(mutex);
            uploads.push_back(body);
        });
        service.setUploadReply("<>已收到<>");
        home = makeTempDir("tessaro-cli-rules");
        std::ofstream(home / "Settings.ini")
            << "[Settings]\nServiceHost=" << service.baseUrl()
            << "\nBackupHost=http://127.0.0.1:1\nJishidaBaseAddress=" << jishida.baseUrl() << "\n";
    }

    ChildResult run(const std::vector<std::string>& args, const std::string& input = {}) const
    {
        std::filesystem::path inputFile;
        if (!input.empty()) {
            inputFile = home / "stdin.txt";
            std::ofstream(inputFile, std::ios::binary) << input;
        }
        std::vector<std::string> full{"rules"};
        full.insert(full.end(), args.begin(), args.end());
        return runChild(CliProgram, full, {{"TESSARO_HOME", home.string()}, {"TESSARO_SETTINGS", ""}}, inputFile);
    }

    // The monitor list as Config.data holds it: tick, then the eight cells.
    std::vector<controls::ReportRow> storedRules() const
    {
        controls::HeadlessControlState state;
        settings::ConfigStore(home / "Config.data").load(state, "");
        return state.rows(controls::MonitorReportList);
    }
    std::string storedText(const std::string& name) const
    {
        controls::HeadlessControlState state;
        settings::ConfigStore(home / "Config.data").load(state, "");
        return state.text(name);
    }

    LoopbackServer jishida;
    ServiceFake service;
    std::filesystem::path home;
    mutable std::mutex mutex;
    std::vector<std::string> bindings;
    std::vector<std::string> uploads;
};

using Row = controls::ReportRow;

TEST_F(RulesCommandTest, AddListCopyPasteDeleteAndUpload)
{
    // A new 即时达 key is bound with a test message; the site and platform
    // options tick exactly those boxes.
    ChildResult result = run({"add", "--words", "奶粉 3段", "--filter", "旧", "--price", "50-200", "--site", "白菜哦",
                              "--site", "Meidebi", "--platform", "京东", "--push", "good"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(bindings, std::vector<std::string>{"good"});
    // Without --push the desktop target; without --price no prices.
    result = run({"add", "--words", "尿不湿"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    const std::vector<Row> added{{1, {"1", "奶粉 3段", "旧", "50", "200", " 白菜哦 没得比", " 京东", "即时达|good"}},
                                 {1, {"2", "尿不湿", "", "", "", " 白菜哦 没得比", " 京东", "电脑端提醒"}}};
    EXPECT_EQ(storedRules(), added);

    // Refused: the binding test fails; nothing changes.
    result = run({"add", "--words", "x", "--push", "bad"});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err, "推送失败: 请检查您填写的推送内容是否符合规范！\n");
    EXPECT_EQ(storedRules(), added);

    result = run({"list"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out,
              "{\"rows\":[{\"ticked\":true,\"cells\":[\"1\",\"奶粉 3段\",\"旧\",\"50\",\"200\",\" 白菜哦 没得比\","
              "\" 京东\",\"即时达|good\"]},{\"ticked\":true,\"cells\":[\"2\",\"尿不湿\",\"\",\"\",\"\",\" "
              "白菜哦 没得比\",\" 京东\",\"电脑端提醒\"]}]}\n");

    result = run({"copy"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    const std::string all = "奶粉 3段<>旧<>50<>200<> 白菜哦 没得比<> 京东<>即时达|good\r\n"
                            "尿不湿<><><><> 白菜哦 没得比<> 京东<>电脑端提醒\r\n";
    EXPECT_EQ(result.out, all);
    EXPECT_NE(result.err.find("已复制到剪辑版: 您可以粘贴发送给好友帮你挂机监控了\n"), std::string::npos);
    result = run({"copy", "2"});
    EXPECT_EQ(result.out, "尿不湿<><><><> 白菜哦 没得比<> 京东<>电脑端提醒");

    // Paste: the first line updates rule 1 (same words and target), the
    // second is new and comes unticked and unnumbered; junk is skipped.
    result =
        run({"paste"}, "奶粉 3段<>旧 新<>1<>2<>什么值得买<>淘宝<>即时达|good\n垃圾\n新词<><><><>s<>p<>即时达|k2\n");
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.err, "执行完毕\n");
    std::vector<Row> pasted = added;
    pasted[0].cells = {"1", "奶粉 3段", "旧 新", "1", "2", "什么值得买", "淘宝", "即时达|good"};
    pasted.push_back({0, {"", "新词", "", "", "", "s", "p", "即时达|k2"}});
    EXPECT_EQ(storedRules(), pasted);

    // Upload: the ticked phone rule only.
    result = run({"upload"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.err, "已收到: 如需修改监控内容，重新上传即可\n");
    const std::string machineId = storedText(controls::MachineIdBox);
    EXPECT_FALSE(machineId.empty());
    {
        std::lock_guard lock(mutex);
        EXPECT_EQ(uploads, std::vector<std::string>{
                               "id=" + machineId
                               + "&jknr=%E5%A5%B6%E7%B2%89+3%E6%AE%B5%3C%3E%E6%97%A7+%E6%96%B0%3C%3E1%3C%3E2%3C%3E"
                                 "%E4%BB%80%E4%B9%88%E5%80%BC%E5%BE%97%E4%B9%B0%3C%3E%E6%B7%98%E5%AE%9D%3C%3E"
                                 "%E5%8D%B3%E6%97%B6%E8%BE%BE%7Cgood%0D%0A"});
    }

    // Delete rule 1; the rest are numbered again.
    result = run({"delete", "1"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(storedRules(),
              (std::vector<Row>{{1, {"1", "尿不湿", "", "", "", " 白菜哦 没得比", " 京东", "电脑端提醒"}},
                                {0, {"2", "新词", "", "", "", "s", "p", "即时达|k2"}}}));

    // Nothing left to upload: the clearing question, No unless --yes.
    result = run({"upload"});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err, "您当前无有效监控内容，如果上传则将清空云端监控，是否清空？: 云端目前仅支持微信推送方式\n");
    result = run({"upload", "--yes"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    std::lock_guard lock(mutex);
    ASSERT_EQ(uploads.size(), 2u);
    EXPECT_EQ(uploads[1], "id=" + machineId + "&jknr=");
}

// A push key of another shape than its service issues is refused at add and
// at paste, naming the rule, and no push service hears of it.
TEST_F(RulesCommandTest, BentPushTargetsAreRefusedByNameAtAddAndPaste)
{
    for (const std::string key :
         {"K1&head=INJ", "../../../admin/reset?title=PWN#", "息知|../../../admin/reset?title=PWN#", "VICTIM&n=7"}) {
        const ChildResult result = run({"add", "--words", "显卡 3080", "--push", key});
        EXPECT_EQ(result.exitCode, 1) << key;
        EXPECT_NE(result.err.find("推送失败: 监控“显卡 3080”的推送key不是推送服务发放的格式"), std::string::npos)
            << result.err;
    }
    EXPECT_TRUE(storedRules().empty());

    const ChildResult result = run({"paste"}, "甲<><><><>s<>p<>息知|../../../admin/reset?title=PWN#\r\n"
                                              "乙<><><><>s<>p<>即时达|K1&head=INJ\r\n"
                                              "丙<><><><>s<>p<>即时达|good\r\n");
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.err.find("以下监控的推送目标不是推送服务发放的格式"), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("未粘贴：“甲”、“乙”"), std::string::npos) << result.err;
    EXPECT_EQ(storedRules(), (std::vector<Row>{{0, {"", "丙", "", "", "", "s", "p", "即时达|good"}}}));
    std::lock_guard lock(mutex);
    EXPECT_TRUE(bindings.empty());
}

// A paste that reads no rule did nothing: it says so, exits 1 and leaves
// Config.data as it was.
// A service that wants a key: the upload without ServiceAccessKey is refused
// with a line naming the setting; with it the key is sent and taken.
TEST_F(RulesCommandTest, AnUploadRefusedForWantOfAKeyNamesTheSetting)
{
    service.requireAccessKey("tsk_cli");
    ASSERT_EQ(run({"add", "--words", "奶粉", "--push", "good"}).exitCode, 0);
    ChildResult result = run({"upload"});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.err.find("上传失败: "), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("ServiceAccessKey"), std::string::npos) << result.err;
    EXPECT_TRUE(service.uploadBodies().empty());

    std::ofstream(home / "Settings.ini", std::ios::app) << "ServiceAccessKey=tsk_cli\n";
    result = run({"upload"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(service.uploadBodies().size(), 1u);
}

TEST_F(RulesCommandTest, APasteWithoutARuleChangesNothing)
{
    ASSERT_EQ(run({"add", "--words", "a"}).exitCode, 0);
    const std::string before = readBytes(home / "Config.data");
    for (const std::string input : {"", "垃圾\n\n只有<>两格\n"}) {
        const ChildResult result = run({"paste"}, input);
        EXPECT_EQ(result.exitCode, 1) << input;
        EXPECT_NE(result.err.find("tessaro-cli rules: no rule could be read from standard input"), std::string::npos)
            << result.err;
        EXPECT_EQ(readBytes(home / "Config.data"), before);
    }
}

// After a Config.data it could not read, the rules shown would be the empty
// list of a first start: list and copy say so and exit 1 instead.
TEST_F(RulesCommandTest, AnUnreadableConfigDataIsNoEmptyList)
{
    for (const char* action : {"list", "copy"}) {
        writeBytes(home / "Config.data", "\x01\xfe garbage\n");
        const ChildResult result = run({action});
        EXPECT_EQ(result.exitCode, 1) << action;
        EXPECT_EQ(result.out, "") << action;
        EXPECT_NE(result.err.find("tessaro-cli rules: no rules to show: Config.data could not be read\n"),
                  std::string::npos)
            << result.err;
        std::filesystem::remove(home / "Config.data.unreadable");
    }
}

// A shared rule may hold anything: what reaches the terminal holds no
// control character, the copied lines keep their CR LF, and the list's JSON
// keeps the texts exactly.
TEST_F(RulesCommandTest, RulesReachTheTerminalWithoutControlCharacters)
{
    const std::string words = "苹果\x1b]52;c;b3duZWQ=\x07\x1b[2J\u009b\x7f";
    const ChildResult pasted = run({"paste"}, words + "<><><><>s<>p<>电脑端提醒\n");
    ASSERT_EQ(pasted.exitCode, 0) << pasted.err;
    ASSERT_EQ(storedRules().at(0).cells.at(1), words);

    const ChildResult copy = run({"copy"});
    EXPECT_EQ(copy.exitCode, 0) << copy.err;
    EXPECT_EQ(copy.out, "苹果]52;c;b3duZWQ=[2J<><><><>s<>p<>电脑端提醒\r\n");
    EXPECT_EQ(controlCharacters(copy.out + copy.err), "");

    const ChildResult list = run({"list"});
    EXPECT_EQ(list.exitCode, 0) << list.err;
    EXPECT_EQ(controlCharacters(list.out), "");
    const nlohmann::json document = nlohmann::json::parse(list.out, nullptr, false);
    ASSERT_FALSE(document.is_discarded()) << list.out;
    EXPECT_EQ(document["rows"][0]["cells"][1], words);
}

// rules try shows a failed price test with the price as read and the bound.
TEST_F(RulesCommandTest, TryShowsThePriceAsReadBesideAPriceReason)
{
    std::vector<FeedEntry> deals;
    for (const char* price : {"¥49.9", "券后¥89.9", "¥129", "¥5"}) {
        const std::string n = std::to_string(deals.size() + 1);
        deals.push_back({.biaoti = "%E8%80%B3%E6%9C%BA+" + n, // 耳机 N
                         .yuanlianjie = "https://deal.test/" + n,
                         .jiage = price,
                         .dspt = "京东",
                         .xspt = "白菜哦",
                         .zhidalianjie = "https://shop.test/" + n});
    }
    service.setFeed(deals);
    ASSERT_EQ(run({"add", "--words", "耳机", "--price", "10-100", "--site", "白菜哦", "--platform", "京东"}).exitCode,
              0);

    const ChildResult tried = run({"try", "1"});
    EXPECT_EQ(tried.exitCode, 0) << tried.err;
    EXPECT_EQ(tried.out,
              "rule 1 (耳机) on 4 deals of the last 7 days\n"
              "would alert on 2:\n"
              "  耳机 1  ¥49.9  https://shop.test/1\n"
              "  耳机 2  券后¥89.9  https://shop.test/2\n"
              "held its words but failed 2:\n"
              "  [最高价] 耳机 3  ¥129 → 129 > 100  https://shop.test/3\n"
              "  [最低价] 耳机 4  ¥5 → 5 < 10  https://shop.test/4\n");
}

TEST_F(RulesCommandTest, BadUsageChangesNothing)
{
    ASSERT_EQ(run({"add", "--words", "a"}).exitCode, 0);
    const std::vector<Row> before = storedRules();
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{},
                                               {"frob"},
                                               {"add"},
                                               {"add", "--words", "a", "--site", "nowhere"},
                                               {"add", "--words", "a", "--price", "12"},
                                               {"delete"},
                                               {"delete", "2"},
                                               {"delete", "0"},
                                               {"copy", "x"},
                                               {"list", "--words", "a"},
                                               {"upload", "--yes", "--no"}}) {
        const ChildResult result = run(args);
        EXPECT_EQ(result.exitCode, 2) << testing::PrintToString(args) << result.err;
        EXPECT_FALSE(result.err.empty());
    }
    EXPECT_EQ(storedRules(), before);

    for (const char* action : {"list", "add", "delete", "copy", "paste", "upload"}) {
        const ChildResult help = run({action, "--help"});
        EXPECT_EQ(help.exitCode, 0) << action;
        EXPECT_NE(help.out.find(std::string("tessaro-cli rules ") + action), std::string::npos) << action;
    }
}

} // namespace
} // namespace tessaro::test::rules_command_test
