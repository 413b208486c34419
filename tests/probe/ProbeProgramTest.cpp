// tessaro-probe as the headless front ends run it: a child process without
// a display, reading its settings from the data directory, printing one line.
#include "support/BuiltPrograms.h"
#include "support/ChildProcess.h"
#include "support/LoopbackServer.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <map>
#include <string>

using namespace tessaro;

namespace probe_program_test {
namespace {

class ProbeProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server_.running());
        server_.reply("/go", 200, "<html><body><script>location.href = '/hop';</script></body></html>");
        server_.reply("/hop", 200,
                      "<html><head><meta http-equiv=\"refresh\" content=\"0;url=/shop/item.htm?id=3\"></head></html>");
        server_.reply("/shop/item.htm", 200, "<html><body>the shop</body></html>");
        server_.reply("/still", 200, "<html><body>goes nowhere</body></html>");

        home_ = test::makeTempDir("tessaro-probe");
        // A probe that reaches a shop answers at once, so a generous limit
        // costs a passing run nothing and spares it a busy machine's slow
        // browser start.
        setTimeLimit(std::chrono::milliseconds(20000));
    }

    void setTimeLimit(std::chrono::milliseconds limit)
    {
        std::ofstream(home_ / "Settings.ini")
            << "[Settings]\nShopDomainStems=unrelated.c,127.0.0.1:" << server_.port()
            << "/shop\nProbeTimeLimit=" << limit.count() << "\n";
    }

    // The program finds its own way without a display: no platform, no
    // display and no sandbox switch are handed to it.
    test::ChildResult run(const std::vector<std::string>& args)
    {
        const std::map<std::string, std::string>
            env{{"TESSARO_HOME", home_.string()}, {"TESSARO_SETTINGS", ""},
                {"QT_QPA_PLATFORM", ""},          {"DISPLAY", ""},
                {"WAYLAND_DISPLAY", ""},          {"QTWEBENGINE_DISABLE_SANDBOX", ""}};
        test::ChildProcess child(test::ProbeProgram, args, env);
        return child.wait(std::chrono::seconds(60));
    }

    test::LoopbackServer server_;
    std::filesystem::path home_;
};

TEST_F(ProbeProgram, PrintsTheShopAddressARedirectChainReaches)
{
    const test::ChildResult result = run({server_.url("/go")});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, server_.url("/shop/item.htm?id=3") + "\n") << result.err;
}

TEST_F(ProbeProgram, PrintsTheLastAddressAfterItsSettingsTimeLimit)
{
    setTimeLimit(std::chrono::milliseconds(1500));
    const auto start = std::chrono::steady_clock::now();
    const test::ChildResult result = run({server_.url("/still")});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, server_.url("/still") + "\n") << result.err;
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1500));
}

// A page that cannot be loaded ends the program's wait at once, well
// before its 20-second limit.
TEST_F(ProbeProgram, PrintsARefusedLinkAtOnce)
{
    int closedPort = 0;
    {
        test::LoopbackServer closed;
        closedPort = closed.port();
    }
    const std::string refused = "http://127.0.0.1:" + std::to_string(closedPort) + "/gone";
    const auto start = std::chrono::steady_clock::now();
    const test::ChildResult result = run({refused});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, refused + "\n") << result.err;
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(15000));
}

struct UsageCase {
    const char* name;
    std::vector<std::string> args;
    int exitCode;
    const char* outStart;
    const char* errStart;
};

class ProbeProgramUsage : public ProbeProgram, public ::testing::WithParamInterface<UsageCase> {};

TEST_P(ProbeProgramUsage, AnswersWithoutLoadingAnything)
{
    const UsageCase& usage = GetParam();
    const test::ChildResult result = run(usage.args);
    EXPECT_EQ(result.exitCode, usage.exitCode);
    EXPECT_EQ(result.out.rfind(usage.outStart, 0), 0u) << result.out;
    EXPECT_EQ(result.err.rfind(usage.errStart, 0), 0u) << result.err;
    EXPECT_EQ(server_.requestCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ProbeProgramUsage,
    ::testing::Values(UsageCase{"Help", {"--help"}, 0, "usage: tessaro-probe URL\n", ""},
                      UsageCase{"NoLink", {}, 2, "", "usage: tessaro-probe URL\n"},
                      UsageCase{"TwoLinks", {"http://a/", "http://b/"}, 2, "", "usage: tessaro-probe URL\n"},
                      UsageCase{"UnknownOption", {"--fast"}, 2, "", "usage: tessaro-probe URL\n"},
                      UsageCase{"EmptyLink", {""}, 2, "", "usage: tessaro-probe URL\n"}),
    [](const ::testing::TestParamInfo<UsageCase>& info) { return info.param.name; });

} // namespace
} // namespace probe_program_test
