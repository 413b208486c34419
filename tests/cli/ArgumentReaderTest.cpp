// The token loop every command shares, on a small table whose handlers note
// what they are given.
#include "cli/ArgumentReader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tessaro::cli::argument_reader_test {
namespace {

// One table-driven case: the tokens, what the handlers should record in order, whether help was
// asked for, and the expected error, with an empty string meaning none.
struct ReadCase {
    const char* name;
    std::vector<std::string_view> args;
    std::vector<std::string> taken; // what the handlers got, in order
    bool help = false;
    std::string error;
};

// googletest calls this to print a parameter, so a failing case shows its name and not a dump of
// its bytes.
void PrintTo(const ReadCase& c, std::ostream* out)
{
    *out << c.name;
}

class ArgumentReaderCases : public testing::TestWithParam<ReadCase> {};

TEST_P(ArgumentReaderCases, ReadsTheTokens)
{
    const ReadCase& c = GetParam();
    std::vector<std::string> taken;
    // Builds a handler that records its prefix plus the value and returns an empty string, which
    // readArguments takes as acceptance.
    const auto note = [&taken](std::string prefix) -> ValueHandler {
        return [&taken, prefix](std::string_view value) {
            taken.push_back(prefix + std::string(value));
            return std::string();
        };
    };
    // --name takes a value, --flag takes none, and --bad takes a value but always returns a
    // refusal that quotes it.
    const ArgumentTable table{
        .command = "demo",
        .options = {{"--name", true, note("name=")},
                    {"--flag", false, note("flag")},
                    {"--bad", true, [](std::string_view value) { return "bad '" + std::string(value) + "'"; }}},
        .operand = note("operand:"),
    };
    const ArgumentsRead read = readArguments(c.args, table);
    EXPECT_EQ(taken, c.taken);
    EXPECT_EQ(read.help(), c.help);
    EXPECT_EQ(read.error(), c.error);
}

// Among the cases: a value-taking option consumes the next token even if it is "--help"; after
// "--" every token, a second "--" included, is an operand; "--flag=1" and "--help=1" are unknown
// options because neither takes a value; after a refusal, reading goes on and later handlers still
// run, but only the first error is kept; and a later help request clears an earlier error.
INSTANTIATE_TEST_SUITE_P(
    Cases, ArgumentReaderCases,
    testing::Values(
        ReadCase{"ValueInBothForms", {"--name", "a", "--name=b=c", "--flag"}, {"name=a", "name=b=c", "flag"}},
        ReadCase{"EmptyValueAfterEquals", {"--name="}, {"name="}},
        ReadCase{"NextTokenIsTheValueWhateverItLooksLike", {"--name", "--help"}, {"name=--help"}},
        ReadCase{"OperandsAmongOptions", {"a", "--flag", "b"}, {"operand:a", "flag", "operand:b"}},
        ReadCase{"SingleDashIsAnOperand", {"-"}, {"operand:-"}},
        ReadCase{"DoubleDashEndsTheOptions",
                 {"--", "--flag", "-h", "--"},
                 {"operand:--flag", "operand:-h", "operand:--"}},
        ReadCase{"LongHelp", {"--help"}, {}, true}, ReadCase{"ShortHelp", {"x", "-h"}, {"operand:x"}, true},
        ReadCase{"UnknownOption",
                 {"--nam", "x"},
                 {"operand:x"},
                 false,
                 "unknown option '--nam' (see tessaro-cli demo --help)"},
        ReadCase{"UnknownShortOption", {"-n"}, {}, false, "unknown option '-n' (see tessaro-cli demo --help)"},
        ReadCase{"UnknownOptionNamedWhole",
                 {"--nam=1"},
                 {},
                 false,
                 "unknown option '--nam=1' (see tessaro-cli demo --help)"},
        ReadCase{"FlagTakesNoValue",
                 {"--flag=1"},
                 {},
                 false,
                 "unknown option '--flag=1' (see tessaro-cli demo --help)"},
        ReadCase{"HelpTakesNoValue",
                 {"--help=1"},
                 {},
                 false,
                 "unknown option '--help=1' (see tessaro-cli demo --help)"},
        ReadCase{"MissingValue",
                 {"--flag", "--name"},
                 {"flag"},
                 false,
                 "--name needs a value (see tessaro-cli demo --help)"},
        ReadCase{"RefusedValue", {"--bad=x"}, {}, false, "bad 'x'"},
        ReadCase{"FirstRefusalKeptAndReadingGoesOn",
                 {"--bad", "1", "-x", "--bad=2", "--flag"},
                 {"flag"},
                 false,
                 "bad '1'"},
        ReadCase{"HelpWinsOverAnEarlierRefusal", {"-x", "--bad=1", "--help"}, {}, true, ""}),
    [](const testing::TestParamInfo<ReadCase>& info) { return std::string(info.param.name); });

// With no operand handler set, unknownWord names bare operands and unknown options alike, and
// valueHelp replaces the command name in the "needs a value" hint.
TEST(ArgumentReader, RefusalsUseTheTablesWords)
{
    // Without an operand handler an operand is as unknown as a bad option.
    const ArgumentTable table{
        .command = "monitor",
        .options = {{"--value", true, [](std::string_view) { return std::string(); }}},
        .unknownWord = "argument",
        .valueHelp = "monitor more",
    };
    const std::vector<std::string_view> operand{"now", "-x"};
    // Only the first unknown token is reported; "-x" after it adds nothing.
    EXPECT_EQ(readArguments(operand, table).error(), "unknown argument 'now' (see tessaro-cli monitor --help)");
    const std::vector<std::string_view> option{"-x", "now"};
    EXPECT_EQ(readArguments(option, table).error(), "unknown argument '-x' (see tessaro-cli monitor --help)");
    const std::vector<std::string_view> noValue{"--value"};
    EXPECT_EQ(readArguments(noValue, table).error(), "--value needs a value (see tessaro-cli monitor more --help)");
}

TEST(ArgumentReader, ACommandsOwnCheckComesAfterTheTokensAndYieldsToHelp)
{
    ArgumentsRead read;
    // An empty message does not count as a failure, so "first" becomes the kept error and "second"
    // is ignored.
    read.fail("");
    read.fail("first");
    read.fail("second");
    EXPECT_EQ(read.error(), "first");
    // Asking for help clears any error recorded so far, so help wins however the reading went.
    read.askForHelp();
    EXPECT_EQ(read.error(), "");
}

} // namespace
} // namespace tessaro::cli::argument_reader_test
