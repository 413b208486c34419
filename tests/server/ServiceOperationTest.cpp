// tessaro-service as an operator runs it: --check-config, the warnings at
// start, SIGHUP, one service per data directory, status that makes no
// store, backup and restore, the journal's priorities and private files.
#include "server/store/SqliteStore.h"
#include "server/store/StoreSchema.h"

#include "StoreBackends.h"
#include "support/BuiltPrograms.h"
#include "support/ChildProcess.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <csignal>
#include <fstream>
#include <regex>
#include <sys/stat.h>
#include <thread>

namespace tessaro::server::service_operation_test {
namespace {

using tessaro::test::ChildProcess;
using tessaro::test::ChildResult;
using tessaro::test::runChild;

// Path of the built service program; every test runs it as a child process, so exit codes,
// standard error and the log are seen as an operator sees them.
const std::string Program = tessaro::test::ServiceProgram;

// Settings that keep every deal site on a closed loopback port, so nothing
// here reaches the internet even if a word were scraped.
std::string closedSites()
{
    std::string text = "[Settings]\n";
    // Each listed key gets its own line pointing at port 9 on loopback, all under the one
    // [Settings] header. Callers append more lines after these, so extra settings land in the same
    // section.
    for (const char* key : {"ShenmezhidemaiHost", "BaicaioHost", "MeidebiHost", "ManmanbuyHost", "ZhizhizhiHost",
                            "JuchaozhiHost", "XizhiBaseAddress", "JishidaBaseAddress", "WxPusherBaseAddress"})
        text += std::string(key) + "=http://127.0.0.1:9\n";
    return text;
}

// Gives each test a fresh temporary directory whose Settings.ini holds the closed sites followed
// by extra, verbatim. Each setting in extra therefore needs its own trailing newline.
std::filesystem::path dataWithSettings(const std::string& extra)
{
    const std::filesystem::path data = tessaro::test::makeTempDir("tessaro-operation");
    // The unnamed ofstream is closed at the end of this statement, so the file is complete before
    // any child reads it.
    std::ofstream(data / "Settings.ini") << closedSites() << extra;
    return data;
}

// Polls the output the child has produced so far, every 20 ms, until text appears, the child ends,
// or the limit passes. The limit is 20 seconds unless a caller gives another.
bool waitFor(ChildProcess& child, const std::string& text, std::chrono::seconds limit = std::chrono::seconds(20))
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        if (child.output().find(text) != std::string::npos)
            return true;
        // Output is checked once more after the child ends, because the text may have arrived
        // between the first check and the exit.
        if (child.hasEnded())
            return child.output().find(text) != std::string::npos;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

// A service started on a free loopback port, killed when it goes out of scope.
class Service {
public:
    explicit Service(const std::filesystem::path& data, std::vector<std::string> more = {},
                     const std::string& shell = {})
    {
        // Uploads need a key; it is made before the service starts, as an
        // operator does.
        static int made_keys = 0;
        // The static counter gives every key made by this test binary a distinct name, such as
        // tests-1, then tests-2.
        const std::string name = "tests-" + std::to_string(++made_keys);
        const ChildResult made = runChild(Program, {"keys", "add", name, "--data-dir", data.string()});
        if (made.exitCode == 0) {
            // The key is the last non-empty line of standard output. For "Created\nabc\n", last is
            // 10 and start is 7, so the substring starts at 8 with length 3, giving "abc". If the
            // command fails, key_ stays empty.
            const std::size_t last = made.out.find_last_not_of('\n');
            const std::size_t start = made.out.find_last_of('\n', last);
            key_ = made.out.substr(
                start == std::string::npos ? 0 : start + 1,
                last == std::string::npos ? 0 : last - (start == std::string::npos ? 0 : start + 1) + 1);
        }
        // Port 0 lets the system pick a free port; the real port is read back from the log below.
        std::vector<std::string> args{"--listen", "127.0.0.1:0", "--data-dir", data.string()};
        args.insert(args.end(), more.begin(), more.end());
        if (shell.empty()) {
            child_ = std::make_unique<ChildProcess>(Program, args);
        } else {
            // The arguments become sh -c script Program args..., so inside the script $0 is the
            // program and "$@" its arguments, ready for the script to exec.
            args.insert(args.begin(), {"-c", shell, Program});
            child_ = std::make_unique<ChildProcess>("/bin/sh", args);
        }
        // port_ stays 0 if the listening line never appears or does not match, which is why every
        // test asserts port() > 0 before using the service.
        if (waitFor(*child_, "listening on http://")) {
            std::smatch found;
            const std::string log = child_->output();
            if (std::regex_search(log, found, std::regex("listening on http://127\\.0\\.0\\.1:([0-9]+)")))
                port_ = std::stoi(found[1]);
        }
    }
    int port() const { return port_; }
    ChildProcess& child() { return *child_; }
    // Returns the status of a GET, or -1 when no reply came at all, for example when the
    // connection is refused.
    int status(const std::string& path)
    {
        httplib::Client client("127.0.0.1", port_);
        const auto reply = client.Get(path);
        return reply ? reply->status : -1;
    }
    // Sends id and jknr with the same value, authorised with the key made in the constructor;
    // returns -1 when there is no reply.
    int upload(const std::string& id)
    {
        httplib::Client client("127.0.0.1", port_);
        // One rule: its word, six empty cells and a push target.
        const auto reply = client.Post("/tjxx", {{"Authorization", "Bearer " + key_}},
                                       "id=" + id + "&jknr=" + id
                                           + "%3C%3E%3C%3E%3C%3E%3C%3E%3C%3E%3C%3E%E6%81%AF%E7%9F%A5%7Ckey%0D%0A",
                                       "application/x-www-form-urlencoded");
        return reply ? reply->status : -1;
    }

private:
    // Held by pointer so the constructor can choose the direct or the shell-wrapped form before
    // building it.
    std::unique_ptr<ChildProcess> child_;
    // Stays 0 until the listening line has been parsed.
    int port_ = 0;
    std::string key_;
};

TEST(ServiceOperation, CheckConfigNamesEachBadKeyAndValue)
{
    const std::filesystem::path data = tessaro::test::makeTempDir("tessaro-check");
    // The file has four separate problems, and every one must be reported, not only the first. The
    // three bad values are named as key=value, and the misspelt key is named as unknown.
    std::ofstream(data / "bad.ini") << "[Settings]\nRequestsPerMinute=ten\nSiteSpacing=-3\n"
                                       "MaxRulesPerMachine=1234567890123456789\nRequestPerMinute=5\n";
    const ChildResult bad = runChild(Program, {"--check-config", "--settings", (data / "bad.ini").string()});
    EXPECT_EQ(bad.exitCode, 1);
    for (const char* named : {"RequestsPerMinute=ten", "SiteSpacing=-3", "MaxRulesPerMachine=1234567890123456789",
                              "RequestPerMinute: unknown setting"})
        EXPECT_NE(bad.err.find(named), std::string::npos) << named << " in " << bad.err;

    // A settings file that does not exist is an error for --check-config, and the message carries
    // its full path.
    const ChildResult missing = runChild(Program, {"--check-config", "--settings", (data / "none.ini").string()});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_NE(missing.err.find((data / "none.ini").string()), std::string::npos) << missing.err;

    // A file of valid settings found through --data-dir passes with exit 0 and nothing at all on
    // standard error.
    std::ofstream(data / "Settings.ini") << closedSites() << "RequestsPerMinute=10\nTrustedProxies=10.0.0.0/8\n";
    const ChildResult good = runChild(Program, {"--check-config", "--data-dir", data.string()});
    EXPECT_EQ(good.exitCode, 0) << good.err;
    EXPECT_EQ(good.err, "");
}

TEST(ServiceOperation, WarnsOfBadAndUnknownSettingsAndAMissingFileAtStart)
{
    const std::filesystem::path data = dataWithSettings("RequestsPerMinute=ten\nRequestPerMinute=5\n");
    {
        // At start the same problems are only warnings: the service still listens even though its
        // named settings file is missing.
        Service service(data, {"--settings", (data / "none.ini").string()});
        ASSERT_GT(service.port(), 0) << service.child().output();
        EXPECT_TRUE(waitFor(service.child(), "warning setting settings file " + (data / "none.ini").string()))
            << service.child().output();
    }
    // This second service starts after the first has been killed at the end of the block above, so
    // the data directory is free again.
    Service service(data);
    ASSERT_GT(service.port(), 0) << service.child().output();
    const std::string log = service.child().output();
    EXPECT_NE(log.find("warning setting RequestsPerMinute=ten: not a whole number"), std::string::npos) << log;
    EXPECT_NE(log.find("warning setting RequestPerMinute: unknown setting"), std::string::npos) << log;
}

TEST(ServiceOperation, SighupAppliesAGoodFileAndKeepsTheOldSettingsForABadOne)
{
    const std::filesystem::path data = dataWithSettings("RequestsPerMinute=2\n");
    Service service(data);
    ASSERT_GT(service.port(), 0) << service.child().output();
    // With RequestsPerMinute=2, the third request within the minute is refused with 429.
    EXPECT_EQ(service.status("/hqxsj"), 200);
    EXPECT_EQ(service.status("/hqxsj"), 200);
    EXPECT_EQ(service.status("/hqxsj"), 429);

    // trunc replaces the whole file. The 200 after the reload shows that a limit of 0 lifts the
    // refusal. SiteSpacing is only reported as waiting for the next start.
    std::ofstream(data / "Settings.ini", std::ios::trunc) << closedSites() << "RequestsPerMinute=0\nSiteSpacing=1\n";
    service.child().sendSignal(SIGHUP);
    ASSERT_TRUE(waitFor(service.child(), "settings reloaded")) << service.child().output();
    EXPECT_TRUE(waitFor(service.child(), "take effect at the next start: SiteSpacing")) << service.child().output();
    EXPECT_EQ(service.status("/hqxsj"), 200);

    // A file with a problem is not applied at all: the limit of 1 in it
    // would refuse the second request.
    std::ofstream(data / "Settings.ini", std::ios::trunc) << closedSites() << "RequestsPerMinute=1\nSiteSpacing=-3\n";
    service.child().sendSignal(SIGHUP);
    ASSERT_TRUE(waitFor(service.child(), "is not applied")) << service.child().output();
    EXPECT_NE(service.child().output().find("SiteSpacing=-3"), std::string::npos);
    // All three requests pass, so the limit of 0 from the earlier reload is still in force rather
    // than the bad file's 1.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(service.status("/hqxsj"), 200);
    EXPECT_FALSE(service.child().hasEnded()) << "SIGHUP never ends the service";

    // SIGTERM is a clean stop with exit 0, unlike the kill at the end of scope.
    service.child().sendSignal(SIGTERM);
    EXPECT_EQ(service.child().wait(std::chrono::seconds(20)).exitCode, 0);
}

TEST(ServiceOperation, ADataDirectoryInUseIsRefusedAtStart)
{
    const std::filesystem::path data = dataWithSettings("");
    Service first(data);
    ASSERT_GT(first.port(), 0) << first.child().output();
    // The second start is refused before it ever listens.
    const ChildResult second = runChild(Program, {"--listen", "127.0.0.1:0", "--data-dir", data.string()});
    EXPECT_EQ(second.exitCode, 1);
    EXPECT_NE(second.err.find("is in use by another service"), std::string::npos) << second.err;
    EXPECT_EQ(second.err.find("listening"), std::string::npos) << second.err;
    // The refused start leaves the running service answering.
    EXPECT_EQ(first.status("/healthz"), 200);
}

TEST(ServiceOperation, StatusWithoutADataDirectoryMakesNoStore)
{
    const std::filesystem::path home = tessaro::test::makeTempDir("tessaro-home");
    // TESSARO_HOME points status at home/service.db when no --data-dir is given. A missing store
    // is reported, and no store file is created.
    const ChildResult status = runChild(Program, {"status"}, {{"TESSARO_HOME", home.string()}});
    EXPECT_EQ(status.exitCode, 1);
    EXPECT_NE(status.err.find("no store at " + (home / "service.db").string()), std::string::npos) << status.err;
    EXPECT_FALSE(std::filesystem::exists(home / "service.db"));

    // The parent exists but absent does not, and status must not create it.
    const std::filesystem::path data = tessaro::test::makeTempDir("tessaro-nodata") / "absent";
    const ChildResult named = runChild(Program, {"status", "--data-dir", data.string()});
    EXPECT_EQ(named.exitCode, 1);
    EXPECT_FALSE(std::filesystem::exists(data));
}

nlohmann::json statusOf(const std::filesystem::path& data)
{
    const ChildResult result = runChild(Program, {"status", "--data-dir", data.string()});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    // With allow_exceptions false, invalid output yields a discarded value instead of throwing
    // here.
    return nlohmann::json::parse(result.out, nullptr, false);
}

TEST(ServiceOperation, BacksUpWhileRunningAndRestoresOnlyAStoppedServicesStoreFromAKnownSchema)
{
    const std::filesystem::path data = dataWithSettings("");
    const std::filesystem::path copies = tessaro::test::makeTempDir("tessaro-copies");
    const std::filesystem::path copy = copies / "service-copy.db";
    {
        Service service(data);
        ASSERT_GT(service.port(), 0) << service.child().output();
        // One machine exists when the copy is taken.
        ASSERT_EQ(service.upload("m1"), 200);
        const ChildResult backup = runChild(Program, {"backup", copy.string(), "--data-dir", data.string()});
        EXPECT_EQ(backup.exitCode, 0) << backup.err;
        struct stat info {};
        ASSERT_EQ(::stat(copy.c_str(), &info), 0);
        // The backup is readable and writable by its owner only.
        EXPECT_EQ(info.st_mode & 0777, 0600u);

        // A restore is refused while a service holds the data directory.
        const ChildResult busy = runChild(Program, {"restore", copy.string(), "--data-dir", data.string()});
        EXPECT_EQ(busy.exitCode, 1);
        EXPECT_NE(busy.err.find("stop it before restoring"), std::string::npos) << busy.err;
        // The second upload comes after the copy, so the store holds 2 machines and the copy 1.
        // The restore below shows the count going back to 1.
        ASSERT_EQ(service.upload("m2"), 200);
        service.child().sendSignal(SIGTERM);
        ASSERT_EQ(service.child().wait(std::chrono::seconds(20)).exitCode, 0);
    }
    EXPECT_EQ(statusOf(data)["counts"]["machines"], 2);

    // Not a store: a text file, and a database of a schema from the future.
    std::ofstream(copies / "notes.txt") << "not a database";
    const std::string future = (copies / "future.db").string();
    // Opening a new path makes a store of the current schema. Its version is then raised beyond
    // what this program knows, so restore must refuse it.
    ASSERT_TRUE(SqliteStore::open(future));
    ASSERT_EQ(test::runStatements(future, "UPDATE schema_version SET version = 99"), "");
    // Three refused sources: a text file, an unknown schema, and a path that does not exist. Each
    // exits 1 and says why.
    for (const std::string& refused : {(copies / "notes.txt").string(), future, (copies / "absent.db").string()}) {
        const ChildResult result = runChild(Program, {"restore", refused, "--data-dir", data.string()});
        EXPECT_EQ(result.exitCode, 1) << refused;
        EXPECT_FALSE(result.err.empty());
    }
    EXPECT_EQ(statusOf(data)["counts"]["machines"], 2) << "a refused restore leaves the store";

    const ChildResult restored = runChild(Program, {"restore", copy.string(), "--data-dir", data.string()});
    EXPECT_EQ(restored.exitCode, 0) << restored.err;
    const nlohmann::json report = statusOf(data);
    EXPECT_EQ(report["counts"]["machines"], 1) << "the store as it was copied";
    EXPECT_EQ(report["schemaVersion"], CurrentSchemaVersion);

    // With a PostgreSQL URL in place of a data directory, backup fails, and its message points to
    // pg_dump.
    const ChildResult postgres = runChild(Program, {"backup", copy.string(), "--database", "postgresql://x/y"});
    EXPECT_EQ(postgres.exitCode, 1);
    EXPECT_NE(postgres.err.find("pg_dump"), std::string::npos);
}

TEST(ServiceOperation, UnderTheJournalEachLineCarriesItsPriorityAndEveryFileIsPrivate)
{
    const std::filesystem::path data = dataWithSettings("RequestsPerMinute=ten\n");
    // What systemd does: JOURNAL_STREAM names the stream standard error is.
    Service service(data, {}, "JOURNAL_STREAM=$(stat -L -c %d:%i /proc/self/fd/2) exec \"$0\" \"$@\"");
    ASSERT_GT(service.port(), 0) << service.child().output();
    ASSERT_EQ(service.upload("m1"), 200);
    const std::string log = service.child().output();
    // Syslog priority prefixes: <6> marks info lines and <4> marks warnings, each at the start of
    // its line.
    EXPECT_TRUE(std::regex_search(log, std::regex("(^|\n)<6>\\S+ info listening on"))) << log;
    EXPECT_TRUE(std::regex_search(log, std::regex("(^|\n)<4>\\S+ warning setting RequestsPerMinute=ten"))) << log;

    // The upload above makes sure store files exist. Every file in the directory except the test's
    // own Settings.ini must then have no group or other permission bits.
    for (const auto& entry : std::filesystem::directory_iterator(data)) {
        if (entry.path().filename() == "Settings.ini")
            continue;
        struct stat info {};
        ASSERT_EQ(::stat(entry.path().c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0077, 0u) << entry.path();
    }
}

} // namespace
} // namespace tessaro::server::service_operation_test
