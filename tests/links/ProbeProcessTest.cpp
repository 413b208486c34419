// The headless hidden browser runs a probe program; these fake probes are
// small scripts of the test's own.
#include "links/ProbeProcess.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stop_token>
#include <string>
#include <thread>

namespace tessaro::links::probe_process_test {
namespace {

using namespace std::chrono_literals;

class ProbeProcessTest : public testing::Test {
protected:
    // A probe program made of `body` (a POSIX shell script).
    std::filesystem::path fakeProbe(const std::string& name, const std::string& body)
    {
        const std::filesystem::path path = folder / name;
        std::ofstream(path) << "#!/bin/sh\n" << body;
        std::filesystem::permissions(path, std::filesystem::perms::owner_all);
        return path;
    }

    std::filesystem::path folder = test::makeTempDir("tessaro-probe-test");
};

TEST_F(ProbeProcessTest, GivesTheAddressTheProbePrints)
{
    ProbeProcess probe(fakeProbe("probe", "printf 'https://item.taobao.com/item.htm?from=%s\\n' \"$1\"\n"), 1000ms);
    EXPECT_EQ(probe.resolve("https://go.example/1", {}), "https://item.taobao.com/item.htm?from=https://go.example/1");
}

TEST_F(ProbeProcessTest, PassesTheLinkAsOneArgumentWithoutAShell)
{
    const std::string link = "https://go.example/a b?x=$(touch pwned)&y=`id`;'\"";
    ProbeProcess probe(fakeProbe("probe", "printf '%s|%s\\n' \"$#\" \"$1\"\n"), 1000ms);
    EXPECT_EQ(probe.resolve(link, {}), "1|" + link);
    EXPECT_FALSE(std::filesystem::exists("pwned"));
}

struct FailureCase {
    const char* name;
    std::string script; // empty: no program at all
};

void PrintTo(const FailureCase& c, std::ostream* os)
{
    *os << c.name;
}

class ProbeFailure : public ProbeProcessTest, public testing::WithParamInterface<FailureCase> {};

TEST_P(ProbeFailure, GivesTheLinkBack)
{
    const std::filesystem::path program =
        GetParam().script.empty() ? folder / "missing" : fakeProbe("probe", GetParam().script);
    // The probe's own limit plus a short grace, so the hanging probes are
    // ended quickly.
    ProbeProcess probe(program, 0ms, 500ms);
    EXPECT_EQ(probe.resolve("https://go.example/2", {}), "https://go.example/2");
}

INSTANTIATE_TEST_SUITE_P(
    Probes, ProbeFailure,
    testing::Values(FailureCase{"Missing", ""}, FailureCase{"FailingExit", "echo https://shop.example/x\nexit 3\n"},
                    FailureCase{"PrintsNothing", "exit 0\n"}, FailureCase{"PrintsABlankLine", "echo '   '\n"},
                    FailureCase{"NeverAnswers", "exec sleep 600\n"},
                    FailureCase{"AnswersButNeverEnds", "echo https://shop.example/y\nexec sleep 600\n"},
                    FailureCase{"KilledBySignal", "kill -9 $$\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// A stop ends a probe that is still waiting, or still shutting down after
// its answer, at once: the program is killed and the answer is empty text.
TEST_F(ProbeProcessTest, AStopEndsTheProbeAtOnce)
{
    for (const char* script : {"exec sleep 600\n", "echo https://shop.example/z\nexec sleep 600\n"}) {
        const std::filesystem::path pidFile = folder / "pid";
        std::filesystem::remove(pidFile);
        ProbeProcess probe(fakeProbe("probe", std::string("echo $$ > ") + pidFile.string() + "\n" + script), 60000ms);
        std::stop_source stop;
        std::jthread stopper([&stop] {
            std::this_thread::sleep_for(500ms);
            stop.request_stop();
        });
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(probe.resolve("https://go.example/5", stop.get_token()), "") << script;
        EXPECT_LT(std::chrono::steady_clock::now() - start, 1500ms) << script;
        std::string pid;
        std::ifstream(pidFile) >> pid;
        ASSERT_FALSE(pid.empty());
        EXPECT_FALSE(std::filesystem::exists("/proc/" + pid)) << "the probe still runs";
    }

    // Stopped before it began, nothing is started.
    const std::filesystem::path marker = folder / "started";
    ProbeProcess probe(fakeProbe("probe", "touch " + marker.string() + "\necho https://shop.example/w\n"), 1000ms);
    std::stop_source stopped;
    stopped.request_stop();
    EXPECT_EQ(probe.resolve("https://go.example/6", stopped.get_token()), "");
    EXPECT_FALSE(std::filesystem::exists(marker));
}

TEST_F(ProbeProcessTest, IsFoundThroughTheEnvironment)
{
    const std::filesystem::path program = fakeProbe("named-probe", "echo https://shop.example/env\n");
    ::setenv("TESSARO_PROBE", program.c_str(), 1);
    EXPECT_EQ(ProbeProcess::findProgram(), program);
    EXPECT_EQ(ProbeProcess({}, 1000ms).resolve("https://go.example/3", {}), "https://shop.example/env");

    ::setenv("TESSARO_PROBE", (folder / "absent").c_str(), 1);
    EXPECT_TRUE(ProbeProcess::findProgram().empty());
    EXPECT_EQ(ProbeProcess({}, 1000ms).resolve("https://go.example/4", {}), "https://go.example/4");
    ::unsetenv("TESSARO_PROBE");
}

// An installed program keeps its helper in libexec/, a build tree in the
// probe's own folder; a probe beside the program wins over both.
TEST_F(ProbeProcessTest, IsFoundBesideTheProgramInLibexecOrInTheBuildTree)
{
    namespace fs = std::filesystem;
    const fs::path bin = folder / "bin";
    fs::create_directories(bin);
    fs::create_directories(folder / "probe");
    fs::create_directories(folder / "libexec" / "tessaro");
    EXPECT_TRUE(ProbeProcess::findProgramNear(bin).empty());

    const fs::path built = fakeProbe("probe/tessaro-probe", "true\n");
    EXPECT_EQ(ProbeProcess::findProgramNear(bin), built);
    const fs::path installed = fakeProbe("libexec/tessaro/tessaro-probe", "true\n");
    EXPECT_EQ(ProbeProcess::findProgramNear(bin), installed);
    const fs::path beside = fakeProbe("bin/tessaro-probe", "true\n");
    EXPECT_EQ(ProbeProcess::findProgramNear(bin), beside);

    // A file that cannot be run is passed over.
    fs::permissions(beside, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(ProbeProcess::findProgramNear(bin), installed);
}

} // namespace
} // namespace tessaro::links::probe_process_test
