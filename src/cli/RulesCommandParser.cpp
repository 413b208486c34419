#include "cli/RulesCommandParser.h"

#include "cli/SearchCommandParser.h"
#include "util/text/AsciiText.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <utility>

namespace tessaro::cli {

namespace {

struct ActionName {
    RulesAction action;
    std::string_view name;
};

constexpr std::array<ActionName, 6> ActionNames{{
    {RulesAction::List, "list"},
    {RulesAction::Add, "add"},
    {RulesAction::Delete, "delete"},
    {RulesAction::Copy, "copy"},
    {RulesAction::Paste, "paste"},
    {RulesAction::Upload, "upload"},
}};

// The options of add that take a value.
constexpr std::string_view EditorOptions[] = {"--words", "--filter", "--price", "--site", "--platform", "--push"};

bool isEditorOption(std::string_view name)
{
    return std::find(std::begin(EditorOptions), std::end(EditorOptions), name) != std::end(EditorOptions);
}

// A rule's number as the list shows it: 1, 2, …
std::optional<int> parseRowNumber(std::string_view text)
{
    if (text.empty() || !std::all_of(text.begin(), text.end(), util::isAsciiDigit))
        return std::nullopt;
    int number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (error != std::errc() || end != text.data() + text.size() || number < 1)
        return std::nullopt;
    return number;
}

} // namespace

std::string_view rulesActionName(RulesAction action)
{
    for (const ActionName& entry : ActionNames)
        if (entry.action == action)
            return entry.name;
    return {};
}

ParsedRulesCommand parseRulesCommand(std::span<const std::string_view> args)
{
    ParsedRulesCommand parsed;
    RulesCommandOptions& options = parsed.options;
    RuleEditorOptions& editor = options.editor;
    const auto fail = [&](std::string message) {
        if (parsed.error.empty())
            parsed.error = std::move(message);
    };

    std::vector<std::string_view> operands;
    bool optionsEnded = false;
    bool answered = false;
    bool wordsGiven = false;
    std::vector<std::string_view> editorOptionsSeen;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        if (optionsEnded || arg.size() < 2 || arg.front() != '-') {
            operands.push_back(arg);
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
        if (arg == "--yes" || arg == "--no") {
            if (answered && options.yes != (arg == "--yes"))
                fail("--yes and --no exclude each other");
            answered = true;
            options.yes = arg == "--yes";
            continue;
        }

        const std::size_t equals = arg.find('=');
        const std::string_view name = arg.substr(0, equals);
        if (!isEditorOption(name)) {
            fail("unknown option '" + std::string(arg) + "' (see tessaro-cli rules --help)");
            continue;
        }
        std::string_view value;
        if (equals != std::string_view::npos) {
            value = arg.substr(equals + 1);
        } else if (i + 1 < args.size()) {
            value = args[++i];
        } else {
            fail(std::string(name) + " needs a value (see tessaro-cli rules add --help)");
            continue;
        }
        editorOptionsSeen.push_back(name);

        if (name == "--words") {
            editor.words = std::string(value);
            wordsGiven = true;
        } else if (name == "--filter") {
            editor.filter = std::string(value);
        } else if (name == "--push") {
            editor.push = std::string(value);
        } else if (name == "--price") {
            // The editor's price boxes take any text, as the window's do.
            const std::size_t dash = value.find('-');
            if (dash == std::string_view::npos) {
                fail("--price takes MIN-MAX, either side may be empty (10-99.5, 10-, -99), not '" + std::string(value)
                     + "'");
                continue;
            }
            editor.priceFilter = true;
            editor.minPrice = std::string(value.substr(0, dash));
            editor.maxPrice = std::string(value.substr(dash + 1));
        } else if (name == "--site") {
            if (const auto site = search::parseSiteId(value))
                editor.sites.push_back(*site);
            else
                fail("unknown site '" + std::string(value) + "'; accepted names: " + acceptedSiteNames());
        } else {
            if (const auto platform = search::parseShopPlatform(value))
                editor.platforms.push_back(*platform);
            else
                fail("unknown platform '" + std::string(value) + "'; accepted names: " + acceptedPlatformNames());
        }
    }

    if (operands.empty()) {
        fail("no subcommand given: list, add, delete, copy, paste or upload (see tessaro-cli rules --help)");
    } else {
        for (const ActionName& entry : ActionNames)
            if (entry.name == operands.front())
                options.action = entry.action;
        if (options.action == RulesAction::None)
            fail("unknown subcommand '" + std::string(operands.front())
                 + "': list, add, delete, copy, paste or upload (see tessaro-cli rules --help)");
    }

    const std::string_view action = rulesActionName(options.action);
    const std::span<const std::string_view> rest =
        operands.empty() ? std::span<const std::string_view>() : std::span(operands).subspan(1);
    if (options.action != RulesAction::None && options.action != RulesAction::Add && !editorOptionsSeen.empty())
        fail(std::string(editorOptionsSeen.front()) + " belongs to 'rules add' only");

    switch (options.action) {
    case RulesAction::Delete:
    case RulesAction::Copy:
        if (rest.size() > 1) {
            fail("'rules " + std::string(action) + "' takes one rule number at most");
        } else if (rest.size() == 1) {
            options.row = parseRowNumber(rest.front());
            if (!options.row)
                fail("a rule number is 1, 2, … as 'rules list' counts them, not '" + std::string(rest.front()) + "'");
        } else if (options.action == RulesAction::Delete) {
            fail("'rules delete' needs the number of the rule to delete (see tessaro-cli rules delete --help)");
        }
        break;
    case RulesAction::Add:
        if (!rest.empty())
            fail("'rules add' takes options only; put words with blanks in quotes: --words '奶粉 3段'");
        else if (!wordsGiven)
            fail("'rules add' needs --words TEXT (an empty TEXT makes a rule without words)");
        break;
    case RulesAction::List:
    case RulesAction::Paste:
    case RulesAction::Upload:
        if (!rest.empty())
            fail("'rules " + std::string(action) + "' takes no operand, not '" + std::string(rest.front()) + "'");
        break;
    case RulesAction::None:
        break;
    }

    if (options.help)
        parsed.error.clear();
    return parsed;
}

} // namespace tessaro::cli
