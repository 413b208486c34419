// tessaro-cli search end to end: the built program against loopback copies
// of the six deal sites, serving the fixture pages the scraper tests use.
#include "CliReport.h"
#include "settings/ConfigStore.h"
#include "settings/FirstStartDefaults.h"
#include "controls/HeadlessControlState.h"
#include "controls/MainWindowControls.h"
#include "search/UpdateTime.h"
#include "util/text/Charset.h"

#include "support/BuiltPrograms.h"
#include "support/ChildProcess.h"
#include "support/DealSiteServer.h"
#include "support/FileBytes.h"
#include "support/Gate.h"
#include "support/RawServer.h"
#include "support/SixDealSites.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace tessaro::test::search_command_test {
namespace {

using Json = nlohmann::json;
using namespace std::chrono_literals;

// The picture every site's loopback serves for /pic/NAME; its size is what
// the card was handed.
std::string pictureFor(const std::string& name)
{
    // The prefix makes each picture body distinct and gives it a predictable length: for 1001.jpg
    // the body is PIC-1001.jpg, 12 bytes, which expectedRow then compares as pictureBytes.
    return "PIC-" + name;
}

// Each test gets a fresh temporary home holding a Settings.ini that points the deal sites at this
// fixture's loopback server, and it runs the built CLI as a child process with that home in its
// environment.
class SearchCommandTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Fail early if the loopback server did not start, because every later step depends on it.
        ASSERT_TRUE(sites.running());
        // A separate home per test keeps Settings.ini and Config.data from carrying over between
        // tests.
        home = makeTempDir("tessaro-cli");

        // SixDealSites is given two callbacks. The first returns picture bodies by name. The
        // second is called with a deal id and holds the gate when that id matches heldDealId.
        six.emplace(
            sites,
            [](const std::string& name) -> std::optional<std::string> {
                // No body for 1009.jpg makes that one picture unfetchable, which the sample row
                // with pictureBytes 0 and an empty card description relies on.
                if (name == "1009.jpg")
                    return std::nullopt;
                return pictureFor(name);
            },
            [this](const std::string& id) {
                // heldDealId stays empty unless a test sets it, so only the interrupt test ever
                // holds a request here.
                if (id == heldDealId)
                    gate.hold();
            });
        // The temporary stream is flushed and closed at the end of the statement, so the file is
        // complete before any child starts.
        std::ofstream(home / "Settings.ini") << six->settingsText();
    }

    // Opening the gate in TearDown releases any handler still held in it, even after a test fails
    // partway.
    void TearDown() override { gate.open(); }

    std::map<std::string, std::string> environment() const
    {
        // TESSARO_HOME points the child at this test's temporary home; TESSARO_SETTINGS is passed
        // explicitly as empty rather than inherited.
        return {{"TESSARO_HOME", home.string()}, {"TESSARO_SETTINGS", ""}};
    }

    // runChild waits for the child to finish and returns its exit code and both output streams.
    ChildResult run(const std::vector<std::string>& args) const { return runChild(CliProgram, args, environment()); }

    // The window's choices saved as the desktop program saves them.
    void saveConfig(const std::function<void(controls::ControlState&)>& choose) const
    {
        // The state starts from the first-start defaults, so only the boxes that choose changes
        // differ from a fresh install.
        controls::HeadlessControlState state;
        settings::applyFirstStartDefaults(state);
        choose(state);
        // An ASSERT inside a helper returns only from the helper; the test is marked failed but
        // keeps running.
        ASSERT_TRUE(settings::ConfigStore(home / "Config.data").persistControls(state, "写", "[超级列表框1]"));
    }

    // Expected links are built from the server's actual host and port, which are only known once
    // the server is running.
    std::string tls(const std::string& path) const { return "https://" + sites.host() + path; }
    std::string plain(const std::string& path) const { return "http://" + sites.httpHost() + path; }

    // Counts requests on both listeners; the usage cases require zero to show that the CLI
    // answered before contacting any site.
    std::size_t requestCount() const { return sites.tls().requestCount() + sites.plain().requestCount(); }

    // Declared before the servers, whose handlers use them.
    std::string heldDealId;
    Gate gate;
    DealSiteServer sites{{}};
    // This member is optional because SixDealSites needs the running server and this fixture's
    // callbacks, so it is built in SetUp.
    std::optional<SixDealSites> six;
    std::filesystem::path home;
};

// A row as the report must show it, every key compared.
Json expectedRow(const std::string& title, const std::string& description, const std::string& priceText,
                 std::int64_t updateTime, const std::string& platformText, const std::string& dealLink,
                 const std::string& directLink, const std::vector<std::string>& couponUrl,
                 const std::vector<std::string>& couponText, const std::string& pictureUrl, std::size_t pictureBytes,
                 const std::string& cardDescription)
{
    // These keys match a report row minus rowNumber, which depends on arrival order and is
    // stripped before rows are compared.
    return Json{{"title", title},           {"description", description},   {"priceText", priceText},
                {"updateTime", updateTime}, {"platformText", platformText}, {"dealLink", dealLink},
                {"directLink", directLink}, {"couponUrl", couponUrl},       {"couponText", couponText},
                {"pictureUrl", pictureUrl}, {"pictureBytes", pictureBytes}, {"cardDescription", cardDescription}};
}

TEST_F(SearchCommandTest, SearchesAllSixSitesAndReportsEveryRowInTableOrder)
{
    // With no options and no Config.data in the fresh home, the child searches with first-start
    // choices.
    const ChildResult result = run({"search", "尿不湿"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const Json report = parse(result);

    // A first start: every site and every platform ticked, no price filter.
    // Two of 慢慢买's six deals name no shop and so carry no site suffix.
    const std::vector<std::pair<std::string, int>> rowsPerSite{{" 什么值得买 ", 6}, {" 白菜哦", 5}, {" 没得比", 5},
                                                               {" 慢慢买", 4},      {" 值值值", 5}, {" 聚超值", 5}};
    const Json& rows = report["rows"];
    // 32 is the 30 rows that carry a site suffix (6+5+5+4+5+5) plus the two 慢慢买 rows that carry
    // none.
    ASSERT_EQ(rows.size(), 32u);
    EXPECT_EQ(report["status"], "搜索完毕，共找到32条信息");
    for (const auto& [suffix, count] : rowsPerSite) {
        EXPECT_EQ(std::count_if(rows.begin(), rows.end(),
                                [&](const Json& row) {
                                    // The suffixes keep their leading and trailing blanks because
                                    // platformText is compared byte for byte, e.g. "京东 什么值得买 "
                                    // ends with " 什么值得买 ".
                                    return row["platformText"].get<std::string>().ends_with(suffix);
                                }),
                  count)
            << suffix;
    }

    // Newest first; each row numbered by its arrival, so the numbers are 1..N.
    std::set<std::int64_t> numbers;
    // One pass both checks the sort order and collects the row numbers; EXPECT_GE lets rows with
    // equal times appear in either order.
    for (std::size_t i = 0; i < rows.size(); ++i) {
        numbers.insert(rows[i]["rowNumber"].get<std::int64_t>());
        if (i > 0) {
            EXPECT_GE(rows[i - 1]["updateTime"].get<std::int64_t>(), rows[i]["updateTime"].get<std::int64_t>()) << i;
        }
    }
    // A set of N distinct numbers whose smallest is 1 and largest is N can only be exactly 1..N.
    EXPECT_EQ(numbers.size(), rows.size());
    EXPECT_EQ(*numbers.begin(), 1);
    EXPECT_EQ(*numbers.rbegin(), static_cast<std::int64_t>(rows.size()));

    // One sample row of each site, with the fields its scraper test expects.
    const std::vector<std::string> none(4);
    // Leading, repeated and trailing blanks and the newlines are kept as scraped; the same text is
    // expected both as description and as card description.
    const std::string smzdmDescription = " 领券满300减50 ，叠加   后到手159元。 \n 日常价229元， 折合 1.3元/片。 \n";
    // Each sample is located by its dealLink rather than its position. `none` is four empty
    // strings because the coupon lists are expected to have four slots, left blank where a deal
    // has fewer coupons.
    const std::vector<Json> samples{
        expectedRow("好奇 金装 纸尿裤 L120片", smzdmDescription, "159元（需用券）", search::parseUpdateTime("11:32"),
                    "京东 什么值得买 ", tls("/p/1001/"), tls("/go/1001/"), {tls("/go/c1/"), tls("/go/c2/"), "", ""},
                    {"领券满300减50", "", "", ""}, tls("/pic/1001.jpg"), pictureFor("1001.jpg").size(),
                    smzdmDescription),
        // A picture that cannot be fetched: the card gets none.
        expectedRow("花王 Merries 纸尿裤 日本版", "", "券后价", 0, "考拉海购 什么值得买 ", tls("/p/1009/"), "", none,
                    none, tls("/pic/1009.jpg"), 0, ""),
        expectedRow("好奇 金装 纸尿裤 L72片*2包", "", "券后¥89.9", search::parseUpdateTime("05-12 10:30"),
                    " 京东  白菜哦", tls("/p/1001.html"), tls("/goto/1001"), none, none, tls("/pic/b1.jpg"),
                    pictureFor("b1.jpg").size(), ""),
        expectedRow("iPhone 14 钢化膜 2片装", "", "59元", search::parseUpdateTime("12:40"), "天猫 没得比",
                    tls("/youhui/2004.html"), tls("/out/2004"), none, none, tls("/pic/m4.jpg"),
                    pictureFor("m4.jpg").size(), ""),
        expectedRow("喆喆 婴儿配方奶粉 3段 800g", "", "¥ 99.00", 1683858600, "京东 慢慢买",
                    plain("/disSitePro.aspx?id=101"), plain("/disSitePro.aspx?id=101"), none, none,
                    tls("/pic/m101.jpg"), pictureFor("m101.jpg").size(), ""),
        expectedRow("好奇 心钻装 纸尿裤 L 40片", "新品特价，叠券更低", "89.9元",
                    search::parseUpdateTime("05-12 10:30"), "京东 值值值", tls("/3001.html"), tls("/go/3001"), none,
                    none, tls("/pic/z1.jpg"), pictureFor("z1.jpg").size(), "新品特价，叠券更低"),
        // 聚超值's description is for its card only.
        expectedRow("飞鹤 星飞帆 幼儿奶粉 3段 700g", "", "¥189包邮", 1683858600, "京东 聚超值", tls("/deal/3001.html"),
                    tls("/deal/3001.html"), none, none, tls("/pic/j3001.jpg"), pictureFor("j3001.jpg").size(),
                    "京东自营，叠加满199减20后到手189元。"),
    };
    for (const Json& want : samples) {
        const auto found = std::find_if(rows.begin(), rows.end(), [&](const Json& row) {
            return row["dealLink"] == want["dealLink"];
        });
        ASSERT_NE(found, rows.end()) << want["dealLink"];
        Json got = *found;
        // rowNumber depends on arrival order, so it is dropped here rather than predicted.
        got.erase("rowNumber");
        // 3小时前 is read against the clock of the search.
        if (want["title"] == "花王 Merries 纸尿裤 日本版") {
            // The 60-second tolerance covers the time between the child reading this relative time
            // and the test reading the same text again.
            EXPECT_NEAR(got["updateTime"].get<double>(), static_cast<double>(search::parseUpdateTime("3小时前")), 60);
            // Zeroed so that the whole-row comparison below can match the 0 in the expected row.
            got["updateTime"] = 0;
        }
        // Comparing the whole object means any extra, missing or differing key fails the check.
        EXPECT_EQ(got, want);
    }

    // Progress on standard error: the status texts and one line per card.
    EXPECT_NE(result.err.find("status: 搜索中，请稍后\n"), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("status: 搜索完毕，共找到32条信息\n"), std::string::npos) << result.err;
    std::size_t cardLines = 0;
    // The first search matches "card " anywhere; each later search needs a newline before it and
    // starts one byte past the previous hit.
    for (std::size_t at = result.err.find("card "); at != std::string::npos; at = result.err.find("\ncard ", at + 1))
        ++cardLines;
    EXPECT_EQ(cardLines, 32u);

    // A first start writes no Config.data.
    EXPECT_FALSE(std::filesystem::exists(home / "Config.data"));
}

TEST_F(SearchCommandTest, OptionsTickExactlyTheNamedBoxesAndSetThePriceRange)
{
    // 京东 by its ASCII name, 其它 by its Chinese one. Of 白菜哦's deals the
    // 京东 one at 89.9 and the other-platform one without a price pass.
    const ChildResult result =
        run({"search", "--site", "白菜哦", "--platform", "jd", "--platform=其它", "--price", "50-100", "尿不湿"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const Json report = parse(result);
    // Sorted because rows from different sites can arrive in any order.
    std::vector<std::string> found = titles(report);
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, (std::vector<std::string>{"好奇 金装 纸尿裤 L72片*2包", "母婴 好物 合集"}));
    EXPECT_EQ(report["status"], "搜索完毕，共找到2条信息");
    // Only the first TLS request is checked: the site's search path, with the keyword sent as
    // percent-encoded UTF-8.
    EXPECT_EQ(sites.tls().requests().front().target, "/search-index?q=%E5%B0%BF%E4%B8%8D%E6%B9%BF");
}

TEST_F(SearchCommandTest, StartsFromConfigDataAndNeverWritesIt)
{
    // After this, only ZhizhizhiBox among the site boxes and only JdBox among the platform boxes
    // are ticked.
    saveConfig([](controls::ControlState& state) {
        for (std::string_view box : settings::SiteCheckBoxes)
            state.setChecked(box, box == controls::ZhizhizhiBox);
        for (std::string_view box : settings::PlatformCheckBoxes)
            state.setChecked(box, box == controls::JdBox);
    });
    const std::filesystem::path config = home / "Config.data";
    const std::string before = readBytes(config);
    // The modification time is kept as well, because rewriting the same bytes would still pass the
    // content check.
    const auto modified = std::filesystem::last_write_time(config);

    const ChildResult result = run({"search", "尿不湿"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    // A single matching title shows that the CLI took its boxes from Config.data rather than from
    // the first-start defaults.
    EXPECT_EQ(titles(parse(result)), (std::vector<std::string>{"好奇 心钻装 纸尿裤 L 40片"}));
    EXPECT_EQ(readBytes(config), before);
    EXPECT_EQ(std::filesystem::last_write_time(config), modified);
}

// Every bad usage in the table expects exit code 2; only help expects 0.
struct UsageCase {
    const char* name;
    std::vector<std::string> args;
    int exitCode;
    std::string message; // found on standard error, or on standard output for --help
    // When true, the test first saves a Config.data with every site box cleared.
    bool noSiteInConfig = false;
};

// Mixing the fixture with parameters gives each usage case its own temporary home and server.
class SearchCommandUsage : public SearchCommandTest, public testing::WithParamInterface<UsageCase> {};

void PrintTo(const UsageCase& c, std::ostream* out)
{
    *out << c.name;
}

TEST_P(SearchCommandUsage, AnswersWithoutSearching)
{
    const UsageCase& c = GetParam();
    if (c.noSiteInConfig) {
        saveConfig([](controls::ControlState& state) {
            for (std::string_view box : settings::SiteCheckBoxes)
                state.setChecked(box, false);
        });
    }
    const ChildResult result = run(c.args);
    EXPECT_EQ(result.exitCode, c.exitCode) << result.err;
    // Help is looked for on standard output and errors on standard error, and the message only has
    // to appear somewhere in that stream.
    const std::string& shown = c.exitCode == 0 ? result.out : result.err;
    EXPECT_NE(shown.find(c.message), std::string::npos) << shown;
    if (c.exitCode != 0) {
        // A failed run must print no report at all.
        EXPECT_EQ(result.out, "");
    }
    // Zero requests on both listeners shows that every one of these answers came before any search
    // started.
    EXPECT_EQ(requestCount(), 0u);
}

// Without a name generator the runs are numbered, and PrintTo supplies the case name in failure
// output. BlankKeyword shows that a keyword made only of ASCII and ideographic spaces counts as
// empty.
INSTANTIATE_TEST_SUITE_P(
    Cases, SearchCommandUsage,
    testing::Values(
        UsageCase{"UnknownSite",
                  {"search", "--site", "淘宝网", "x"},
                  2,
                  "unknown site '淘宝网'; accepted names: 什么值得买 (Shenmezhidemai), 白菜哦 (Baicaio)"},
        UsageCase{"UnknownPlatform", {"search", "--platform=Tmall", "x"}, 2, "淘宝 (Taobao), 京东 (Jd)"},
        UsageCase{"BadPrice", {"search", "--price", "10", "x"}, 2, "--price takes MIN-MAX"},
        UsageCase{"EmptyKeyword", {"search", ""}, 2, "请先输入想要搜索的关键词"},
        UsageCase{"BlankKeyword", {"search", " \u3000 "}, 2, "注意: 请先输入想要搜索的关键词"},
        UsageCase{"PriceBoundsReversed", {"search", "--price", "100-50", "x"}, 2, "注意: 最低价格高于最高价格"},
        UsageCase{"NoKeyword", {"search", "--site", "Baicaio"}, 2, "no KEYWORD"},
        UsageCase{"NoSiteTicked", {"search", "尿不湿"}, 2, "no deal site is ticked", true},
        UsageCase{"OtherCommand", {"frobnicate"}, 2, "Usage: tessaro-cli COMMAND"},
        UsageCase{"Help",
                  {"search", "--help", "--site", "nowhere"},
                  0,
                  "Usage: tessaro-cli search [--site NAME]... [--platform NAME]... [--price MIN-MAX] KEYWORD"}));

TEST_F(SearchCommandTest, ReportsEachSiteAndWhyOneFailed)
{
    // 白菜哦 points at a port nobody listens on; 没得比 takes the request and
    // hangs up without a reply.
    RawServer hangsUp{std::string{}};
    ASSERT_TRUE(hangsUp.running());
    // The port of a server that is created and then destroyed at the end of the inner block, so it
    // is no longer being listened on when the search runs.
    int closedPort = 0;
    {
        RawServer gone{std::string{}};
        closedPort = gone.port();
    }
    std::string settings = six->settingsText();
    // Replaces the whole value of `key` up to the end of its line. An ASSERT inside the lambda
    // returns only from the lambda, so a missing key fails the test while the caller carries on.
    const auto point = [&settings](const std::string& key, const std::string& address) {
        const std::size_t line = settings.find(key + "=");
        ASSERT_NE(line, std::string::npos) << key;
        settings.replace(line, settings.find('\n', line) - line, key + "=" + address);
    };
    point("BaicaioHost", "http://127.0.0.1:" + std::to_string(closedPort));
    point("MeidebiHost", hangsUp.baseUrl());
    std::ofstream(home / "Settings.ini") << settings;

    // Three sites are named: two broken ones and one working one that is expected to find 5 rows.
    const ChildResult result = run({"search", "--site", "白菜哦", "--site", "没得比", "--site", "值值值", "尿不湿"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const Json report = parse(result);
    EXPECT_EQ(report["status"], "搜索完毕，共找到5条信息（白菜哦、没得比搜索失败）");
    // Compared as an ordered array; failure is null for the site that succeeded, and each failed
    // site still reports 0 rows.
    EXPECT_EQ(report["sites"], Json::parse(R"([
        {"site": "白菜哦", "rows": 0, "failure": "711 发送请求失败!"},
        {"site": "没得比", "rows": 0, "failure": "712 服务器未响应!"},
        {"site": "值值值", "rows": 5, "failure": null}])"));
    // The match includes the two blanks that follow the message on that standard error line.
    EXPECT_NE(result.err.find("白菜哦搜索失败：711 发送请求失败!  "), std::string::npos) << result.err;
    // Exactly one request reached the hanging server, so the failed site was not asked a second
    // time.
    EXPECT_EQ(hangsUp.requests().size(), 1u);
}

TEST_F(SearchCommandTest, InterruptStopsTheSearchAndReportsWhatItHas)
{
    heldDealId = "1008"; // 什么值得买's fourth deal: three rows are in by then
    // Started as a ChildProcess rather than through run, so the test can send it a signal while it
    // is still searching.
    ChildProcess process(CliProgram, {"search", "--site", "Shenmezhidemai", "尿不湿"}, environment());
    ASSERT_TRUE(process.started());
    // Waiting here ties the signal to a known point in the search instead of to a guessed delay.
    ASSERT_TRUE(gate.waitUntilHeld());
    const auto interruptedAt = std::chrono::steady_clock::now();
    process.sendSignal(SIGINT);
    const ChildResult result = process.wait();
    // Well before the held reply would come (20 s).
    EXPECT_LT(std::chrono::steady_clock::now() - interruptedAt, 10s);

    // 130 is 128 plus SIGINT's signal number 2, the usual exit code of a process stopped by an
    // interrupt.
    EXPECT_EQ(result.exitCode, 130) << result.err;
    // Even after an interrupt, the child still prints a report on standard output.
    const Json report = parse(result);
    EXPECT_EQ(report["status"], "已停止搜索");
    std::vector<std::string> found = titles(report);
    std::sort(found.begin(), found.end());
    // These are the three deals that came before the held one.
    EXPECT_EQ(found, (std::vector<std::string>{"大王 天使 纸尿裤 L54片", "好奇 金装 纸尿裤 L120片",
                                               "帮宝适 一级帮 拉拉裤 XL 4 箱装"}));
    EXPECT_NE(result.err.find("status: 已停止搜索\n"), std::string::npos) << result.err;
}

} // namespace
} // namespace tessaro::test::search_command_test
