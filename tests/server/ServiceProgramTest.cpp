// tessaro-service as operators run it: its command line, serving on SQLite
// and on PostgreSQL, SIGTERM, and data that outlives a stop or a kill.
#include "server/store/PostgresStore.h"
#include "server/store/StoreLocation.h"
#include "util/http/HttpClient.h"
#include "util/text/UrlCoding.h"

#include "support/BuiltPrograms.h"
#include "support/ChildProcess.h"
#include "support/PushServices.h"
#include "support/DealSiteServer.h"
#include "support/Gate.h"
#include "support/PostgresServer.h"
#include "support/SixDealSites.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <csignal>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sys/stat.h>
#include <thread>

namespace tessaro::server::service_program_test {
namespace {

using tessaro::test::ChildProcess;
using tessaro::test::ChildResult;
using tessaro::test::runChild;

const std::string Program = tessaro::test::ServiceProgram;

// An upload of one rule for machine `id`, as the program sends it.
std::string uploadBody(const std::string& id, const std::string& words)
{
    return "id=" + id + "&jknr=" + words
         + "%3C%3E%3C%3E%3C%3E%3C%3E%3C%3E%3C%3E%E6%81%AF%E7%9F%A5%7CXZ_PUSH_SECRET%0D%0A";
}

// The settings of a service whose deal sites are the loopback ones: the
// words of uploaded rules are scraped from here, never from the internet.
std::string loopbackSiteSettings()
{
    static tessaro::test::DealSiteServer sites{util::setExtraCaFile};
    static tessaro::test::SixDealSites six{sites, {}};
    return six.settingsText() + "SiteSpacing=0.05\n";
}

// The last line of a program's output, without its line break.
std::string lastLine(std::string text)
{
    while (!text.empty() && text.back() == '\n')
        text.pop_back();
    const std::size_t start = text.rfind('\n');
    return start == std::string::npos ? text : text.substr(start + 1);
}

// A service started on a free loopback port; stopped (SIGTERM) by the test
// or killed when it goes out of scope. Its data directory's Settings.ini
// names the loopback deal sites.
class Service {
public:
    explicit Service(std::vector<std::string> args)
    {
        const auto dataDir = std::find(args.begin(), args.end(), "--data-dir");
        if (dataDir != args.end() && dataDir + 1 != args.end()) {
            // Added to what the test wrote there (push services), not in its place.
            const std::filesystem::path file = std::filesystem::path(*(dataDir + 1)) / "Settings.ini";
            std::string sites = loopbackSiteSettings();
            if (std::filesystem::exists(file) && sites.starts_with("[Settings]\n"))
                sites.erase(0, std::string_view("[Settings]\n").size());
            std::ofstream(file, std::ios::app) << sites;
        }
        // A key of its own, made in its store as an operator makes one.
        std::vector<std::string> keysAdd{"keys", "add", "tests-" + std::to_string(++serviceCount)};
        keysAdd.insert(keysAdd.end(), args.begin(), args.end());
        const ChildResult added = runChild(Program, keysAdd);
        EXPECT_EQ(added.exitCode, 0) << added.err;
        key_ = lastLine(added.out);
        args.insert(args.begin(), {"--listen", "127.0.0.1:0"});
        child_ = std::make_unique<ChildProcess>(Program, args);
        const std::regex listening("listening on http://127\\.0\\.0\\.1:([0-9]+)");
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < deadline && !child_->hasEnded()) {
            std::smatch found;
            const std::string log = child_->output();
            if (std::regex_search(log, found, listening)) {
                port_ = std::stoi(found[1]);
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

    int port() const { return port_; }
    ChildProcess& child() { return *child_; }

    const std::string& key() const { return key_; }

    int upload(const std::string& body, std::optional<std::string> key = std::nullopt)
    {
        httplib::Client client("127.0.0.1", port_);
        if (!key || !key->empty())
            client.set_bearer_token_auth(key.value_or(key_));
        const auto reply = client.Post("/corvella/scjk.php", body, "application/x-www-form-urlencoded");
        return reply ? reply->status : -1;
    }

    // How many looks at the stored deals its push monitoring has finished,
    // as /metrics says; -1 when it does not answer.
    long monitorLooks()
    {
        httplib::Client client("127.0.0.1", port_);
        const auto reply = client.Get("/metrics");
        std::smatch found;
        static const std::regex looks("\ntessaro_monitor_looks_total ([0-9]+)\n");
        if (!reply || !std::regex_search(reply->body, found, looks))
            return -1;
        return std::stol(found[1]);
    }

    // Waits until the monitoring has finished `looks` looks. Of the looks
    // finished after monitorLooks() said n, look n + 2 began after that
    // reading: it looked at every deal stored by then.
    bool waitForLooks(long looks)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (monitorLooks() < looks && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return monitorLooks() >= looks;
    }

private:
    static inline int serviceCount = 0;
    std::unique_ptr<ChildProcess> child_;
    int port_ = 0;
    std::string key_;
};

nlohmann::json status(const std::vector<std::string>& args)
{
    std::vector<std::string> line{"status"};
    line.insert(line.end(), args.begin(), args.end());
    const ChildResult result = runChild(Program, line);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    return nlohmann::json::parse(result.out, nullptr, false);
}

// An operator's keys: made, listed and revoked through the program, kept as
// hashes only, and a revocation holds at once for the running service.
TEST(ServiceProgram, KeysAreAddedListedAndRevokedFromTheCommandLine)
{
    const std::string data = tessaro::test::makeTempDir("tessaro-service-keys").string();
    const auto keys = [&data](std::vector<std::string> args) {
        args.insert(args.begin(), "keys");
        args.insert(args.end(), {"--data-dir", data});
        return runChild(Program, args);
    };
    const ChildResult added = keys({"add", "家里"});
    ASSERT_EQ(added.exitCode, 0) << added.err;
    const std::string key = lastLine(added.out);
    EXPECT_TRUE(std::regex_match(key, std::regex("tsk_[0-9a-f]{64}"))) << added.out;
    EXPECT_EQ(keys({"add", "家里"}).exitCode, 1);
    for (const char* bad : {"two words", "tab\there", "", "\x7f", "\xff\xfe"})
        EXPECT_EQ(keys({"add", bad}).exitCode, 2) << bad;
    EXPECT_EQ(keys({"add"}).exitCode, 2);
    EXPECT_EQ(keys({"rename", "x"}).exitCode, 2);

    Service service({"--data-dir", data});
    ASSERT_GT(service.port(), 0) << service.child().output();
    EXPECT_EQ(service.upload(uploadBody("m1", "a"), key), 200);
    EXPECT_EQ(service.upload(uploadBody("m2", "a"), ""), 401);

    const ChildResult listed = keys({"list"});
    ASSERT_EQ(listed.exitCode, 0) << listed.err;
    EXPECT_TRUE(std::regex_search(listed.out, std::regex("\n家里\t[0-9-]+T[0-9:]+Z\t-\t1\n"))) << listed.out;
    EXPECT_EQ(listed.out.find("tsk_"), std::string::npos) << listed.out;

    ASSERT_EQ(keys({"revoke", "家里"}).exitCode, 0);
    EXPECT_EQ(service.upload("id=m1&jknr=", key), 401);
    EXPECT_EQ(keys({"revoke", "家里"}).exitCode, 1);
    EXPECT_EQ(keys({"revoke", "nobody"}).exitCode, 1);
    EXPECT_TRUE(std::regex_search(keys({"list"}).out, std::regex("\n家里\t[^\t]+\t[0-9-]+T[0-9:]+Z\t1\n")));
    // The one who can still change m1 is nobody: a revoked key's machine
    // ids stay closed, to the other key of the service as well.
    EXPECT_EQ(service.upload("id=m1&jknr="), 403);
    service.child().stop();

    std::ifstream file(std::filesystem::path(data) / "service.db", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_EQ(bytes.find(key.substr(4)), std::string::npos);
    const nlohmann::json report = status({"--data-dir", data});
    EXPECT_EQ(report["counts"]["rules"], 1);
}

TEST(ServiceProgram, AnswersItsCommandLine)
{
    const ChildResult version = runChild(Program, {"--version"});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_TRUE(version.out.starts_with("tessaro-service ")) << version.out;

    const ChildResult help = runChild(Program, {"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.out.find("--listen HOST:PORT"), std::string::npos);

    for (const std::vector<std::string>& bad :
         std::vector<std::vector<std::string>>{{"--listen", "localhost"},
                                               {"--listen", "127.0.0.1:70000"},
                                               {"--frobnicate"},
                                               {"--database"},
                                               {"backup"},
                                               {"restore", "--data-dir", "/tmp"},
                                               {"status", "--check-config"}}) {
        const ChildResult refused = runChild(Program, bad);
        EXPECT_EQ(refused.exitCode, 2) << bad.front();
        EXPECT_NE(refused.err.find("Usage:"), std::string::npos);
    }
}

TEST(ServiceProgram, StopsCleanlyAndKeepsWhatItAcknowledged)
{
    const std::filesystem::path data = tessaro::test::makeTempDir("tessaro-service-data");
    const std::vector<std::string> where{"--data-dir", data.string()};
    {
        Service service(where);
        ASSERT_GT(service.port(), 0) << service.child().output();
        EXPECT_EQ(service.upload(uploadBody("m1", "first")), 200);
        // The rule's word is scraped from the loopback sites before the stop.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < deadline
               && service.child().output().find("scraped \"first\"") == std::string::npos)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        service.child().sendSignal(SIGTERM);
        const ChildResult ended = service.child().wait(std::chrono::seconds(20));
        EXPECT_EQ(ended.exitCode, 0) << ended.err;
        EXPECT_NE(ended.err.find("received SIGTERM"), std::string::npos) << ended.err;
        EXPECT_EQ(ended.err.find("XZ_PUSH_SECRET"), std::string::npos) << "no push key in the log";
    }
    struct stat info {};
    ASSERT_EQ(::stat((data / "service.db").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    {
        // A kill right after the acknowledgement loses nothing.
        Service service(where);
        ASSERT_GT(service.port(), 0) << service.child().output();
        EXPECT_EQ(service.upload(uploadBody("m2", "second")), 200);
        service.child().sendSignal(SIGKILL);
        service.child().wait();
    }
    const nlohmann::json report = status(where);
    ASSERT_FALSE(report.is_discarded());
    EXPECT_EQ(report["backend"], "sqlite");
    EXPECT_EQ(report["counts"]["machines"], 2);
    EXPECT_EQ(report["counts"]["rules"], 2);
    EXPECT_GT(report["counts"]["deals"], 0);
    ASSERT_TRUE(report["sites"].is_array());
    EXPECT_EQ(report["sites"].size(), 6u);
    for (const auto& site : report["sites"])
        EXPECT_GT(site["lastSuccess"], 0) << site["site"];
}

// A standalone service given a machine's rule scrapes the rule's words from
// the sites and pushes each deal it finds for it, once, with no program running.
TEST(ServiceProgram, PushesTheDealsItScrapesForUploadedRules)
{
    tessaro::test::PushServices pushes;
    ASSERT_TRUE(pushes.running());
    const std::filesystem::path data = tessaro::test::makeTempDir("tessaro-service-scraped");
    std::ofstream(data / "Settings.ini") << "[Settings]\n" << pushes.settingsLines();
    Service service({"--data-dir", data.string()});
    ASSERT_GT(service.port(), 0) << service.child().output();
    const std::string line =
        "纸尿裤<><><><>什么值得买 白菜哦 没得比 慢慢买 值值值 聚超值<>淘宝 京东 拼多多 天猫超市 其它"
        "<>息知|XZ_SCRAPED\r\n";
    EXPECT_EQ(service.upload("id=m1&jknr=" + util::urlEncode(line, true, true)), 200);

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline
           && service.child().output().find("scraped \"纸尿裤\"") == std::string::npos)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // The deals were stored before the scrape was logged: the second look
    // finished from now has pushed them, and the one after it began once
    // they were pushed and found nothing more to push.
    const long looks = service.monitorLooks();
    ASSERT_GE(looks, 0) << service.child().output();
    ASSERT_TRUE(service.waitForLooks(looks + 3)) << service.child().output();
    service.child().sendSignal(SIGTERM);
    const ChildResult ended = service.child().wait(std::chrono::seconds(20));
    EXPECT_EQ(ended.exitCode, 0) << ended.err;

    std::multiset<std::string> pushed;
    for (const tessaro::test::ReceivedPush& push : pushes.received()) {
        EXPECT_EQ(push.key, "XZ_SCRAPED");
        EXPECT_EQ(push.title, "纸尿裤 有新的优惠信息");
        pushed.insert(push.text.substr(0, push.text.find('\r')));
    }
    auto opened = openServiceStore("", data);
    ASSERT_TRUE(opened) << opened.error();
    const auto stored = opened.value()->newestDeals(300);
    ASSERT_TRUE(stored) << stored.error();
    std::multiset<std::string> listed;
    for (const StoredDeal& kept : *stored) {
        if (kept.deal.title.find("纸尿裤") != std::string::npos)
            listed.insert(kept.deal.title);
    }
    EXPECT_GT(listed.size(), 3u);
    EXPECT_EQ(pushed, listed) << ended.err;
}

// SIGTERM while a scrape waits for a deal page and a feed request waits for
// that scrape: the page is the last one asked for, the feed is answered, and
// the service exits 0.
TEST(ServiceProgram, SigtermFinishesTheRequestInFlightAndStopsScrapingAtAPageBoundary)
{
    tessaro::test::Gate dealPage;
    tessaro::test::DealSiteServer sites{util::setExtraCaFile};
    tessaro::test::SixDealSites six{sites, {}, [&dealPage](const std::string&) { dealPage.hold(); }};
    const std::filesystem::path data = tessaro::test::makeTempDir("tessaro-service-sigterm");
    const std::filesystem::path settings = data / "held-sites.ini";
    std::ofstream(settings) << six.settingsText() << "SiteSpacing=0.02\n";
    const auto dealPages = [&sites] {
        std::size_t count = 0;
        for (const auto& request : sites.tls().requests())
            count += request.target.starts_with("/p/") ? 1 : 0;
        return count;
    };

    Service service({"--data-dir", data.string(), "--settings", settings.string()});
    ASSERT_GT(service.port(), 0) << service.child().output();
    EXPECT_EQ(service.upload(uploadBody("m1", "diapers")), 200);
    ASSERT_TRUE(dealPage.waitUntilHeld()) << service.child().output();

    // The first feed after the new word waits for its scrape.
    std::string feedBody;
    int feedStatus = 0;
    std::jthread feed([&] {
        httplib::Client client("127.0.0.1", service.port());
        client.set_read_timeout(std::chrono::seconds(60));
        if (const auto reply = client.Get("/corvella/hqxsj.php")) {
            feedStatus = reply->status;
            feedBody = reply->body;
        }
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    service.child().sendSignal(SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline && !service.child().hasEnded()
           && service.child().output().find("received SIGTERM") == std::string::npos)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // The service took the signal and is stopping: the scrape in flight still
    // holds its word, and the service is there to take the page.
    const auto word = [&data]() -> std::optional<KeywordState> {
        auto opened = openServiceStore("", data);
        auto known = opened ? opened.value()->keywords() : StoreResult<std::vector<KeywordState>>::failure("");
        if (known && known->size() == 1 && known->front().keyword == "diapers")
            return known->front();
        return std::nullopt;
    };
    const std::optional<KeywordState> held = word();
    ASSERT_TRUE(held);
    EXPECT_FALSE(held->leaseOwner.empty());
    EXPECT_EQ(held->lastScraped, 0);
    EXPECT_FALSE(service.child().hasEnded()) << "the page in flight is waited for";
    const std::size_t asked = dealPages();
    dealPage.open();

    const ChildResult ended = service.child().wait(std::chrono::seconds(20));
    feed.join();
    EXPECT_EQ(ended.exitCode, 0) << ended.err;
    // The scrape ended after the signal, at the page boundary, and the
    // service after the scrape.
    const std::size_t received = ended.err.find("received SIGTERM");
    const std::size_t scrapeStopped = ended.err.find("(stopped)");
    const std::size_t serviceStopped = ended.err.find(" info stopped\n");
    ASSERT_NE(received, std::string::npos) << ended.err;
    ASSERT_NE(scrapeStopped, std::string::npos) << ended.err;
    ASSERT_NE(serviceStopped, std::string::npos) << ended.err;
    EXPECT_LT(received, scrapeStopped) << ended.err;
    EXPECT_LT(scrapeStopped, serviceStopped) << ended.err;
    // The word was handed back, due at once for whoever runs next.
    const std::optional<KeywordState> handedBack = word();
    ASSERT_TRUE(handedBack);
    EXPECT_TRUE(handedBack->leaseOwner.empty());
    EXPECT_NE(handedBack->lastScraped, 0);
    EXPECT_LE(handedBack->nextDue, handedBack->lastScraped);
    EXPECT_EQ(dealPages(), asked);
    EXPECT_EQ(feedStatus, 200);
    EXPECT_NE(feedBody.find("</json>"), std::string::npos) << feedBody;
}

TEST(ServiceProgram, ServesFromPostgres)
{
    tessaro::test::PostgresServer& postgres = tessaro::test::sharedPostgresServer();
    ASSERT_TRUE(postgres.running()) << postgres.error();
    const std::string url = postgres.freshDatabase();
    ASSERT_FALSE(url.empty());
    const std::vector<std::string> where{"--data-dir", tessaro::test::makeTempDir("tessaro-service-pg").string(),
                                         "--database", url};
    {
        Service first(where);
        Service second(where);
        ASSERT_GT(first.port(), 0) << first.child().output();
        ASSERT_GT(second.port(), 0) << second.child().output();
        EXPECT_EQ(first.upload(uploadBody("m1", "a")), 200);
        EXPECT_EQ(second.upload(uploadBody("m2", "b")), 200);
        first.child().sendSignal(SIGTERM);
        second.child().sendSignal(SIGTERM);
        EXPECT_EQ(first.child().wait(std::chrono::seconds(20)).exitCode, 0) << first.child().output();
        EXPECT_EQ(second.child().wait(std::chrono::seconds(20)).exitCode, 0) << second.child().output();
    }
    const nlohmann::json report = status(where);
    ASSERT_FALSE(report.is_discarded());
    EXPECT_EQ(report["backend"], "postgresql");
    EXPECT_EQ(report["counts"]["rules"], 2);
}

// Two standalone services on one database, each given a machine's rules:
// the deals stored after the uploads are pushed by one of them, once per
// rule, with no program running.
TEST(ServiceProgram, TwoServicesOnOnePostgresPushEachDealOncePerRule)
{
    tessaro::test::PostgresServer& postgres = tessaro::test::sharedPostgresServer();
    ASSERT_TRUE(postgres.running()) << postgres.error();
    const std::string url = postgres.freshDatabase();
    ASSERT_FALSE(url.empty());
    tessaro::test::PushServices pushes;
    ASSERT_TRUE(pushes.running());
    const std::filesystem::path data = tessaro::test::makeTempDir("tessaro-service-push");
    std::ofstream(data / "Settings.ini") << "[Settings]\n" << pushes.settingsLines();
    const std::vector<std::string> where{"--data-dir", data.string(), "--database", url};

    Service first(where);
    Service second(where);
    ASSERT_GT(first.port(), 0) << first.child().output();
    ASSERT_GT(second.port(), 0) << second.child().output();
    // "牙膏<><><><>什么值得买<>京东<>息知|KEY" lines; the second line of m2
    // alerts on the desktop only.
    const std::string toothpaste =
        "%E7%89%99%E8%86%8F%3C%3E%3C%3E%3C%3E%3C%3E%E4%BB%80%E4%B9%88%E5%80%BC%E5%BE%97%E4%B9%B0%3C%3E%E4%BA%AC%E4%B8%9C%3C%3E";
    const std::string xizhi = "%E6%81%AF%E7%9F%A5%7C";
    const std::string desktop = "%E7%94%B5%E8%84%91%E7%AB%AF%E6%8F%90%E9%86%92";
    EXPECT_EQ(first.upload("id=m1&jknr=" + toothpaste + xizhi + "XZ_ONE%0D%0A"), 200);
    EXPECT_EQ(second.upload("id=m2&jknr=" + toothpaste + xizhi + "XZ_TWO%0D%0A" + toothpaste + desktop + "%0D%0A"),
              200);

    auto opened = openServiceStore(url, data, [](const std::string& u) { return PostgresStore::open(u); });
    ASSERT_TRUE(opened) << opened.error();
    std::vector<monitor::FeedDeal> deals;
    for (const char* id : {"1", "2", "3"}) {
        monitor::FeedDeal deal;
        deal.title = std::string("牙膏 ") + id;
        deal.shopText = "京东自营";
        deal.siteText = "什么值得买";
        deal.directLink = std::string("https://shop.example/") + id;
        deals.push_back(deal);
    }
    deals[2].title = "毛巾";
    const auto now =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    ASSERT_TRUE(opened.value()->addDeals(deals, now));

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (pushes.received().size() < 4 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // Both have looked at every deal again since the last push: nothing more
    // may come.
    const long firstLooks = first.monitorLooks();
    const long secondLooks = second.monitorLooks();
    ASSERT_GE(firstLooks, 0) << first.child().output();
    ASSERT_GE(secondLooks, 0) << second.child().output();
    ASSERT_TRUE(first.waitForLooks(firstLooks + 2)) << first.child().output();
    ASSERT_TRUE(second.waitForLooks(secondLooks + 2)) << second.child().output();

    std::map<std::string, int> counts;
    for (const tessaro::test::ReceivedPush& push : pushes.received()) {
        EXPECT_EQ(push.title, "牙膏 有新的优惠信息");
        ++counts[push.key + " " + push.text.substr(0, push.text.find('\r'))];
    }
    const std::map<std::string, int> expected =
        {{"XZ_ONE 牙膏 1", 1}, {"XZ_ONE 牙膏 2", 1}, {"XZ_TWO 牙膏 1", 1}, {"XZ_TWO 牙膏 2", 1}};
    EXPECT_EQ(counts, expected);
    for (Service* service : {&first, &second}) {
        service->child().sendSignal(SIGTERM);
        const ChildResult ended = service->child().wait(std::chrono::seconds(20));
        EXPECT_EQ(ended.exitCode, 0) << ended.err;
        EXPECT_EQ(ended.err.find("XZ_"), std::string::npos) << "no push key in the log";
    }
}

} // namespace
} // namespace tessaro::server::service_program_test
