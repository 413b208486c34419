/*
 * Checks parseRulesCommand against a table of argument lists, one gtest case per entry, named by
 * its name field. Each case expects either an exact error text or, when that is empty, the whole
 * RulesCommandOptions struct, so any field a case leaves out must keep its default. The table
 * fixes where options may stand (before the subcommand too), the =VALUE and separate-value
 * spellings, and which options belong to which subcommand. It also fixes how --price splits at its
 * dash without checking numbers, the ranges of rule numbers and --days, and that a help flag
 * leaves no error even beside an unknown subcommand.
 */
#include "cli/RulesCommandParser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tessaro::cli::rules_command_parser_test {
namespace {

using search::ShopPlatform;
using search::SiteId;

// One row of the table: the arguments from the subcommand onward, and either the expected options
// or the expected error.
struct RulesCase {
    const char* name;
    // Views into the string literals of the case table, which live for the whole run.
    std::vector<std::string_view> args;
    RulesCommandOptions options; // compared when `error` is empty
    std::string error;
};

// Prints only the case name when gtest reports a failing parameter.
void PrintTo(const RulesCase& c, std::ostream* out)
{
    *out << c.name;
}

// An empty fixture: it only binds the test to RulesCase parameters.
class RulesCommandParser : public testing::TestWithParam<RulesCase> {};

TEST_P(RulesCommandParser, ReadsTheOptionsOrSaysWhyNot)
{
    const RulesCase& c = GetParam();
    const ParsedRulesCommand parsed = parseRulesCommand(c.args);
    // Compared first and always, so a case expecting success also fails if any error text appears.
    EXPECT_EQ(parsed.error, c.error);
    // On error the options are left unchecked, so a refused case says nothing about what was
    // parsed before the refusal.
    if (c.error.empty()) {
        EXPECT_EQ(parsed.options, c.options);
    }
}

// Prefix shared by every refused rule number; the cases append the refused token in single quotes,
// e.g. '0', '+1', or an eleven-digit number too large to be accepted.
const std::string NoSuchNumber = "a rule number is 1, 2, … as 'rules list' counts them, not ";

// The lambda at the end names each case by info.param.name, and gtest requires these names to be
// unique and made of letters, digits and underscores, so a new case needs a fresh name of that
// shape.
INSTANTIATE_TEST_SUITE_P(
    Cases, RulesCommandParser,
    testing::Values(
        RulesCase{"List", {"list"}, {.action = RulesAction::List}},
        RulesCase{"AddWithEveryOption",
                  {"add", "--words", "奶粉 3段", "--filter=临期", "--price", "50-", "--site", "Baicaio", "--site",
                   "没得比", "--platform", "jd", "--push", "KEY"},
                  {.action = RulesAction::Add,
                   .editor = {.words = "奶粉 3段",
                              .filter = "临期",
                              .priceFilter = true,
                              .minPrice = "50",
                              .sites = {SiteId::Baicaio, SiteId::Meidebi},
                              .platforms = {ShopPlatform::Jd},
                              .push = "KEY"}}},
        // The editor's price boxes take any text.
        RulesCase{"AddEmptyWordsAnyPriceText",
                  {"--words=", "--price", "abc-x", "add"},
                  {.action = RulesAction::Add, .editor = {.priceFilter = true, .minPrice = "abc", .maxPrice = "x"}}},
        RulesCase{"Delete", {"delete", "3"}, {.action = RulesAction::Delete, .row = 3}},
        RulesCase{"CopyOne", {"copy", "12"}, {.action = RulesAction::Copy, .row = 12}},
        RulesCase{"CopyAll", {"copy"}, {.action = RulesAction::Copy}},
        RulesCase{"UploadYes", {"upload", "--yes", "--yes"}, {.action = RulesAction::Upload, .yes = true}},
        RulesCase{"UploadNo", {"upload", "--no"}, {.action = RulesAction::Upload}},
        RulesCase{"TryWeekByDefault", {"try", "2"}, {.action = RulesAction::Try, .row = 2}},
        RulesCase{"TryDays", {"try", "--days=30", "2"}, {.action = RulesAction::Try, .row = 2, .days = 30}},
        RulesCase{"TryWithoutNumber",
                  {"try", "--days", "3"},
                  {},
                  "'rules try' needs the number of the rule to try (see tessaro-cli rules try --help)"},
        RulesCase{"TryTooManyDays",
                  {"try", "1", "--days", "91"},
                  {},
                  "--days takes a whole number from 1 to 90, not '91'"},
        RulesCase{"DaysOfAnotherSubcommand", {"list", "--days", "3"}, {}, "--days belongs to 'rules try' only"},
        RulesCase{"HelpOfASubcommand", {"delete", "--help"}, {.action = RulesAction::Delete, .help = true}},
        RulesCase{"HelpWinsOverAnUnknownSubcommand", {"frob", "-h"}, {.help = true}},
        RulesCase{"NoSubcommand",
                  {},
                  {},
                  "no subcommand given: list, add, delete, copy, paste, upload or try (see tessaro-cli rules --help)"},
        RulesCase{
            "UnknownSubcommand",
            {"frob"},
            {},
            "unknown subcommand 'frob': list, add, delete, copy, paste, upload or try (see tessaro-cli rules --help)"},
        RulesCase{"YesAndNo", {"upload", "--yes", "--no"}, {}, "--yes and --no exclude each other"},
        RulesCase{"EditorOptionOfAnotherSubcommand",
                  {"list", "--filter", "a", "--words", "b"},
                  {},
                  "--filter belongs to 'rules add' only"},
        RulesCase{"AddWithoutWords",
                  {"add", "--filter", "x"},
                  {},
                  "'rules add' needs --words TEXT (an empty TEXT makes a rule without words)"},
        RulesCase{"AddWithAnOperand",
                  {"add", "--words", "奶粉", "3段"},
                  {},
                  "'rules add' takes options only; put words with blanks in quotes: --words '奶粉 3段'"},
        RulesCase{"AddPriceWithoutDash",
                  {"add", "--words", "a", "--price", "12"},
                  {},
                  "--price takes MIN-MAX, either side may be empty (10-99.5, 10-, -99), not '12'"},
        RulesCase{"UnknownSite",
                  {"add", "--words", "a", "--site", "nowhere"},
                  {},
                  "unknown site 'nowhere'; accepted names: 什么值得买 (Shenmezhidemai), 白菜哦 (Baicaio), 没得比 "
                  "(Meidebi), 慢慢买 (Manmanbuy), 值值值 (Zhizhizhi), 聚超值 (Juchaozhi)"},
        RulesCase{"MissingValuePointsAtTheHelpOfAdd",
                  {"add", "--words"},
                  {},
                  "--words needs a value (see tessaro-cli rules add --help)"},
        RulesCase{"UnknownOptionPointsAtTheHelpOfRules",
                  {"upload", "--yes=1"},
                  {},
                  "unknown option '--yes=1' (see tessaro-cli rules --help)"},
        RulesCase{"DeleteWithoutNumber",
                  {"delete"},
                  {},
                  "'rules delete' needs the number of the rule to delete (see tessaro-cli rules delete --help)"},
        RulesCase{"RuleZero", {"delete", "0"}, {}, NoSuchNumber + "'0'"},
        RulesCase{"RuleNumberTooLarge", {"delete", "99999999999"}, {}, NoSuchNumber + "'99999999999'"},
        RulesCase{"RuleNumberWithSign", {"copy", "+1"}, {}, NoSuchNumber + "'+1'"},
        RulesCase{"TwoNumbers", {"copy", "1", "2"}, {}, "'rules copy' takes one rule number at most"},
        RulesCase{"ListTakesNoOperand", {"list", "all"}, {}, "'rules list' takes no operand, not 'all'"},
        RulesCase{"RefusedTokenBeforeTheSubcommandCheck",
                  {"frob", "--site", "nowhere"},
                  {},
                  "unknown site 'nowhere'; accepted names: 什么值得买 (Shenmezhidemai), 白菜哦 (Baicaio), 没得比 "
                  "(Meidebi), 慢慢买 (Manmanbuy), 值值值 (Zhizhizhi), 聚超值 (Juchaozhi)"}),
    [](const testing::TestParamInfo<RulesCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace tessaro::cli::rules_command_parser_test
