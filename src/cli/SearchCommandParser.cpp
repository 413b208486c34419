/*
 * Turns the arguments after "search" into SearchCommandOptions plus an error text. The shared
 * argument reader walks the list and hands each option's value to a callback: site and platform
 * names are appended to their lists, and the price goes through setPrice. Each operand goes to the
 * keyword list. Afterwards the keyword count is checked, and help and error are copied from the
 * reader. A callback accepts a value by returning an empty string and rejects it by returning the
 * message to show.
 */
#include "cli/SearchCommandParser.h"

#include "cli/ArgumentReader.h"
#include "cli/ChoiceNames.h"
#include "util/text/AsciiText.h"

#include <algorithm>
#include <optional>

namespace tessaro::cli {

namespace {

// A bound the price filter can read as a number: digits with an optional
// decimal part. Anything else would silently count as 0 there.
bool isPriceBound(std::string_view text)
{
    // An empty bound is accepted, so "10-" and "-99" leave one side of the range open.
    if (text.empty())
        return true;
    const std::size_t dot = text.find('.');
    const std::string_view whole = text.substr(0, dot);
    const std::string_view fraction = dot == std::string_view::npos ? std::string_view() : text.substr(dot + 1);
    const auto digits = [](std::string_view part) {
        return std::all_of(part.begin(), part.end(), util::isAsciiDigit);
    };
    // The size check rejects a lone ".", where whole and fraction are both empty and all_of on an
    // empty part is true. "9.5" passes; "1.2.3" fails because its second dot lands in the
    // fraction.
    return digits(whole) && digits(fraction) && whole.size() + fraction.size() > 0;
}

std::optional<PriceRange> parsePriceRange(std::string_view text)
{
    // The split is at the first dash, so "10-20-30" gives the upper bound "20-30", which
    // isPriceBound rejects; a negative bound cannot be written.
    const std::size_t dash = text.find('-');
    if (dash == std::string_view::npos)
        return std::nullopt;
    PriceRange range{std::string(text.substr(0, dash)), std::string(text.substr(dash + 1))};
    if (!isPriceBound(range.lower) || !isPriceBound(range.upper))
        return std::nullopt;
    return range;
}

} // namespace

ParsedSearchCommand parseSearchCommand(std::span<const std::string_view> args)
{
    ParsedSearchCommand parsed;
    SearchCommandOptions& options = parsed.options;
    std::vector<std::string_view> keywords;

    const auto setPrice = [&options](std::string_view value) -> std::string {
        if (const auto range = parsePriceRange(value)) {
            options.price = *range;
            return {};
        }
        return "--price takes MIN-MAX with decimal numbers, either side may be empty (10-99.5, 10-, -99), not '"
             + std::string(value) + "'";
    };
    ArgumentsRead read =
        readArguments(args, {
                                .command = "search",
                                .options = {{"--site", true, appendSite(options.sites)},
                                            {"--platform", true, appendPlatform(options.platforms)},
                                            {"--price", true, setPrice}},
                                .operand = collectInto(keywords),
                            });

    if (keywords.empty())
        read.fail("no KEYWORD given (see tessaro-cli search --help)");
    else if (keywords.size() > 1)
        read.fail("one KEYWORD only; put a keyword with blanks in quotes (see tessaro-cli search --help)");
    else
        options.keyword = std::string(keywords.front());

    options.help = read.help();
    parsed.error = read.error();
    return parsed;
}

} // namespace tessaro::cli
