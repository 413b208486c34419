/*
 * Checks parseMonitorCommand against a table of argument lists, one gtest case per entry. Each
 * entry expects an exact error text, and expects options only when that text is empty. The cases
 * establish several rules: no arguments yield the default options, and -h combines with --once.
 * Any operand, unknown option or valued option is refused by quoting the first such token, and a
 * later help flag clears an earlier error.
 */
#include "cli/MonitorCommandParser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tessaro::cli::monitor_command_parser_test {
namespace {

struct MonitorCase {
    const char* name;
    std::vector<std::string_view> args;
    MonitorCommandOptions options; // compared when `error` is empty
    std::string error;
};

// Lets gtest name a failing case by its name alone instead of dumping the whole struct.
void PrintTo(const MonitorCase& c, std::ostream* out)
{
    *out << c.name;
}

class MonitorCommandParser : public testing::TestWithParam<MonitorCase> {};

TEST_P(MonitorCommandParser, ReadsTheOptionsOrSaysWhyNot)
{
    const MonitorCase& c = GetParam();
    const ParsedMonitorCommand parsed = parseMonitorCommand(c.args);
    EXPECT_EQ(parsed.error, c.error);
    if (c.error.empty()) {
        EXPECT_EQ(parsed.options, c.options);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MonitorCommandParser,
    testing::Values(
        MonitorCase{"Forever", {}, {}}, MonitorCase{"Once", {"--once"}, {.once = true}},
        MonitorCase{"Help", {"-h", "--once"}, {.help = true, .once = true}},
        MonitorCase{"UnknownOption", {"--twice"}, {}, "unknown argument '--twice' (see tessaro-cli monitor --help)"},
        MonitorCase{"NoOperand", {"now"}, {}, "unknown argument 'now' (see tessaro-cli monitor --help)"},
        MonitorCase{"OnceTakesNoValue",
                    {"--once=1"},
                    {},
                    "unknown argument '--once=1' (see tessaro-cli monitor --help)"},
        MonitorCase{"FirstErrorKept", {"a", "b"}, {}, "unknown argument 'a' (see tessaro-cli monitor --help)"},
        MonitorCase{"HelpWinsOverAnError", {"--twice", "--help"}, {.help = true}}),
    [](const testing::TestParamInfo<MonitorCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace tessaro::cli::monitor_command_parser_test
