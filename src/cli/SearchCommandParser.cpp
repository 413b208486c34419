#include "cli/SearchCommandParser.h"

#include "util/text/AsciiText.h"

#include <algorithm>
#include <optional>

namespace tessaro::cli {

namespace {

// A bound the price filter can read as a number: digits with an optional
// decimal part. Anything else would silently count as 0 there.
bool isPriceBound(std::string_view text)
{
    if (text.empty())
        return true;
    const std::size_t dot = text.find('.');
    const std::string_view whole = text.substr(0, dot);
    const std::string_view fraction = dot == std::string_view::npos ? std::string_view() : text.substr(dot + 1);
    const auto digits = [](std::string_view part) {
        return std::all_of(part.begin(), part.end(), util::isAsciiDigit);
    };
    return digits(whole) && digits(fraction) && whole.size() + fraction.size() > 0;
}

std::optional<PriceRange> parsePriceRange(std::string_view text)
{
    const std::size_t dash = text.find('-');
    if (dash == std::string_view::npos)
        return std::nullopt;
    PriceRange range{std::string(text.substr(0, dash)), std::string(text.substr(dash + 1))};
    if (!isPriceBound(range.lower) || !isPriceBound(range.upper))
        return std::nullopt;
    return range;
}

// An option that takes a value, as "--name VALUE" or "--name=VALUE".
struct ValueOption {
    std::string_view name;
    std::string_view value;
};

} // namespace

std::string acceptedSiteNames()
{
    std::string names;
    for (const search::SiteInfo& info : search::siteTable) {
        if (!names.empty())
            names += ", ";
        names += std::string(info.name) + " (" + std::string(info.enumName) + ")";
    }
    return names;
}

std::string acceptedPlatformNames()
{
    std::string names;
    for (const search::ShopPlatformInfo& info : search::shopPlatformTable) {
        if (!names.empty())
            names += ", ";
        names += std::string(info.name) + " (" + std::string(info.enumName) + ")";
    }
    return names;
}

ParsedSearchCommand parseSearchCommand(std::span<const std::string_view> args)
{
    ParsedSearchCommand parsed;
    SearchCommandOptions& options = parsed.options;
    std::vector<std::string_view> keywords;
    // The first error is kept, but reading goes on so that --help still wins.
    const auto fail = [&](std::string message) {
        if (parsed.error.empty())
            parsed.error = std::move(message);
    };

    bool optionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        if (optionsEnded || arg.size() < 2 || arg.front() != '-') {
            keywords.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        if (arg == "--help" || arg == "-h") {
            options.help = true;
            continue;
        }

        ValueOption option;
        const std::size_t equals = arg.find('=');
        option.name = arg.substr(0, equals);
        if (option.name != "--site" && option.name != "--platform" && option.name != "--price") {
            fail("unknown option '" + std::string(arg) + "' (see tessaro-cli search --help)");
            continue;
        }
        if (equals != std::string_view::npos) {
            option.value = arg.substr(equals + 1);
        } else if (i + 1 < args.size()) {
            option.value = args[++i];
        } else {
            fail(std::string(option.name) + " needs a value (see tessaro-cli search --help)");
            continue;
        }

        if (option.name == "--site") {
            if (const auto site = search::parseSiteId(option.value))
                options.sites.push_back(*site);
            else
                fail("unknown site '" + std::string(option.value) + "'; accepted names: " + acceptedSiteNames());
        } else if (option.name == "--platform") {
            if (const auto platform = search::parseShopPlatform(option.value))
                options.platforms.push_back(*platform);
            else
                fail("unknown platform '" + std::string(option.value) + "'; accepted names: "
                     + acceptedPlatformNames());
        } else {
            if (const auto range = parsePriceRange(option.value))
                options.price = *range;
            else
                fail("--price takes MIN-MAX with decimal numbers, either side may be empty (10-99.5, 10-, -99), not '"
                     + std::string(option.value) + "'");
        }
    }

    if (keywords.empty())
        fail("no KEYWORD given (see tessaro-cli search --help)");
    else if (keywords.size() > 1)
        fail("one KEYWORD only; put a keyword with blanks in quotes (see tessaro-cli search --help)");
    else
        options.keyword = std::string(keywords.front());

    if (options.help)
        parsed.error.clear();
    return parsed;
}

} // namespace tessaro::cli
