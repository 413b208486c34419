/*
 * Table-driven test of parseLinkCommand. Each LinkCase supplies the arguments and the command
 * name, and expects either exact options or an exact error message. The third argument allows
 * --platform only for convert, so resolve rejects it as an unknown option. Options are checked
 * only when no error is expected, because after an error they are not compared.
 */
#include "cli/LinkCommandParser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tessaro::cli::link_command_parser_test {
namespace {

struct LinkCase {
    const char* name;
    std::string_view command; // resolve, or convert (which takes --platform)
    std::vector<std::string_view> args;
    LinkCommandOptions options; // compared when `error` is empty
    std::string error;
};

// Lets gtest print a failing parameter by its case name instead of dumping the struct's bytes.
void PrintTo(const LinkCase& c, std::ostream* out)
{
    *out << c.name;
}

class LinkCommandParser : public testing::TestWithParam<LinkCase> {};

TEST_P(LinkCommandParser, ReadsTheOptionsOrSaysWhyNot)
{
    const LinkCase& c = GetParam();
    const ParsedLinkCommand parsed = parseLinkCommand(c.args, c.command, c.command == "convert");
    EXPECT_EQ(parsed.error, c.error);
    if (c.error.empty()) {
        EXPECT_EQ(parsed.options, c.options);
    }
}

// Both "--platform=value" and "--platform value" are accepted. "--" ends option parsing, so "-x"
// becomes the link. An empty platform leaves platformText at its default. --help wins even when
// there are two links. Every error ends by pointing at the command's own help.
INSTANTIATE_TEST_SUITE_P(
    Cases, LinkCommandParser,
    testing::Values(
        LinkCase{"Resolve", "resolve", {"https://a.test/go"}, {.link = "https://a.test/go"}},
        LinkCase{"LinkAfterDoubleDash", "resolve", {"--", "-x"}, {.link = "-x"}},
        LinkCase{"ConvertWithPlatform",
                 "convert",
                 {"--platform=天猫超市", "u"},
                 {.link = "u", .platformText = "天猫超市"}},
        LinkCase{"PlatformMayBeEmpty", "convert", {"u", "--platform", ""}, {.link = "u"}},
        LinkCase{"HelpWins", "convert", {"a", "b", "--help"}, {.help = true}},
        LinkCase{"NoLink", "resolve", {}, {}, "no LINK given (see tessaro-cli resolve --help)"},
        LinkCase{"TwoLinks", "convert", {"a", "b"}, {}, "one LINK only (see tessaro-cli convert --help)"},
        LinkCase{"EmptyLink", "resolve", {""}, {}, "the LINK is empty (see tessaro-cli resolve --help)"},
        LinkCase{"ResolveTakesNoPlatform",
                 "resolve",
                 {"--platform", "京东", "x"},
                 {},
                 "unknown option '--platform' (see tessaro-cli resolve --help)"},
        LinkCase{"PlatformWithoutValue",
                 "convert",
                 {"x", "--platform"},
                 {},
                 "--platform needs a value (see tessaro-cli convert --help)"}),
    [](const testing::TestParamInfo<LinkCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace tessaro::cli::link_command_parser_test
