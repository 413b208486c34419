/*
 * Table-driven checks of parseSearchCommand: each SearchCase hands it an argument list and expects
 * either a whole SearchCommandOptions value or one exact error text. The cases cover site and
 * platform names in Chinese or in lower-case ASCII, the separate-value and '=' spellings, open
 * price bounds, a keyword after '--', --help winning over later bad arguments, and only the first
 * error being reported. One parameterised test body runs every case, and each run is named after
 * the case's name field.
 */
#include "cli/SearchCommandParser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tessaro::cli::search_command_parser_test {
namespace {

using search::ShopPlatform;
using search::SiteId;

// The exact tail every unknown-site error must end with: each accepted name in both spellings, in
// the order the parser is expected to list them.
const std::string AcceptedSites = "accepted names: 什么值得买 (Shenmezhidemai), 白菜哦 (Baicaio), 没得比 (Meidebi), "
                                  "慢慢买 (Manmanbuy), 值值值 (Zhizhizhi), 聚超值 (Juchaozhi)";
// The same kind of tail for unknown platforms, matched byte for byte after the quoted bad name.
const std::string AcceptedPlatforms =
    "accepted names: 淘宝 (Taobao), 京东 (Jd), 拼多多 (Pinduoduo), 天猫超市 (TmallSupermarket), 其它 (Other)";

// One parser run. The args are string_views built from string literals, which live for the whole
// program, so the case can be copied into the parameter list safely.
struct SearchCase {
    const char* name;
    std::vector<std::string_view> args;
    SearchCommandOptions options; // compared when `error` is empty
    // Empty means the parse must succeed; otherwise the whole error text must match exactly, not
    // just as a substring.
    std::string error;
};

// gtest finds this through argument-dependent lookup, so failure messages show the case name
// instead of a byte dump of the struct.
void PrintTo(const SearchCase& c, std::ostream* out)
{
    *out << c.name;
}

// Reports appear as Cases/SearchCommandParser.ReadsTheOptionsOrSaysWhyNot/<name>.
class SearchCommandParser : public testing::TestWithParam<SearchCase> {};

TEST_P(SearchCommandParser, ReadsTheOptionsOrSaysWhyNot)
{
    const SearchCase& c = GetParam();
    const ParsedSearchCommand parsed = parseSearchCommand(c.args);
    // The error is checked for every case, so a case that expects success also fails if any error
    // text comes back.
    EXPECT_EQ(parsed.error, c.error);
    // On failure the returned options are left unchecked; only a clean parse has its options
    // compared.
    if (c.error.empty()) {
        EXPECT_EQ(parsed.options, c.options);
    }
}

// The last argument names each generated test after SearchCase::name, so the names must be unique
// and contain only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, SearchCommandParser,
    testing::Values(
        SearchCase{"EveryOption",
                   {"--site", "白菜哦", "--site=meidebi", "--platform", "京东", "--price", "10-99.5", "尿不湿"},
                   {.sites = {SiteId::Baicaio, SiteId::Meidebi},
                    .platforms = {ShopPlatform::Jd},
                    .price = PriceRange{"10", "99.5"},
                    .keyword = "尿不湿"}},
        SearchCase{"OpenPriceBounds", {"--price=-99", "x"}, {.price = PriceRange{"", "99"}, .keyword = "x"}},
        SearchCase{"KeywordAfterDoubleDash", {"--", "-5折"}, {.keyword = "-5折"}},
        SearchCase{"HelpWinsOverAnUnknownSite", {"--help", "--site", "nowhere"}, {.help = true}},
        SearchCase{"UnknownSite", {"--site", "淘宝网", "x"}, {}, "unknown site '淘宝网'; " + AcceptedSites},
        SearchCase{"UnknownPlatform", {"--platform=Tmall", "x"}, {}, "unknown platform 'Tmall'; " + AcceptedPlatforms},
        SearchCase{
            "PriceWithoutDash",
            {"--price", "10", "x"},
            {},
            "--price takes MIN-MAX with decimal numbers, either side may be empty (10-99.5, 10-, -99), not '10'"},
        SearchCase{"PriceNotANumber",
                   {"--price", "1.2.3-", "x"},
                   {},
                   "--price takes MIN-MAX with decimal numbers, either side may be empty (10-99.5, 10-, -99), not "
                   "'1.2.3-'"},
        SearchCase{"PriceWithoutValue", {"x", "--price"}, {}, "--price needs a value (see tessaro-cli search --help)"},
        SearchCase{"UnknownOption",
                   {"--sites=x", "k"},
                   {},
                   "unknown option '--sites=x' (see tessaro-cli search --help)"},
        SearchCase{"NoKeyword", {"--site", "Baicaio"}, {}, "no KEYWORD given (see tessaro-cli search --help)"},
        SearchCase{"TwoKeywords",
                   {"奶粉", "3段"},
                   {},
                   "one KEYWORD only; put a keyword with blanks in quotes (see tessaro-cli search --help)"},
        SearchCase{"FirstErrorKept",
                   {"--site", "nowhere", "--platform", "nowhere"},
                   {},
                   "unknown site 'nowhere'; " + AcceptedSites}),
    [](const testing::TestParamInfo<SearchCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace tessaro::cli::search_command_parser_test
