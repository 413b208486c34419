/*
 * Parses the words after "rules" in two passes. readArguments first runs a table of option
 * handlers and gathers every operand. The first operand is then matched against the subcommand
 * names, and the remaining operands are checked for that subcommand. Handlers write straight into
 * the options and record side facts (words given, editor options seen, days given) in locals. The
 * second pass uses those facts to refuse options that belong to another subcommand. Every refusal
 * goes through read.fail, and the final help and error come from the ArgumentsRead.
 */
#include "cli/RulesCommandParser.h"

#include "cli/ArgumentReader.h"
#include "cli/ChoiceNames.h"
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

// Holds one entry per RulesAction except None. Both the subcommand lookup and rulesActionName
// search this table, so an action without an entry can never be chosen.
constexpr std::array<ActionName, 7> ActionNames{{
    {RulesAction::List, "list"},
    {RulesAction::Add, "add"},
    {RulesAction::Delete, "delete"},
    {RulesAction::Copy, "copy"},
    {RulesAction::Paste, "paste"},
    {RulesAction::Upload, "upload"},
    {RulesAction::Try, "try"},
}};

// A rule's number as the list shows it: 1, 2, …
std::optional<int> parseRowNumber(std::string_view text)
{
    // The digit check refuses signs, blanks and decimals before from_chars runs: "+3" and "3.0"
    // give nothing, while "007" gives 7.
    if (text.empty() || !std::all_of(text.begin(), text.end(), util::isAsciiDigit))
        return std::nullopt;
    int number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    // A run of digits too long for int makes from_chars report an error. Zero is refused because
    // rules are counted from 1.
    if (error != std::errc() || end != text.data() + text.size() || number < 1)
        return std::nullopt;
    return number;
}

// The options of add fill the rule editor; each notes that it was given, so
// that another subcommand can refuse it.
std::vector<CommandOption> editorOptions(RuleEditorOptions& editor, bool& wordsGiven,
                                         std::vector<std::string_view>& seen)
{
    // Each handler keeps a reference to its editor string, so the options only work while `editor`
    // lives. A later use of the same option overwrites an earlier one. `given` flags that the
    // option appeared at all, even with an empty value.
    const auto text = [](std::string& box, bool* given = nullptr) -> ValueHandler {
        return [&box, given](std::string_view value) {
            box = std::string(value);
            if (given)
                *given = true;
            return std::string();
        };
    };
    // The editor's price boxes take any text, as the window's do.
    const ValueHandler price = [&editor](std::string_view value) -> std::string {
        // Only the first dash splits the value. "10-99.5" gives min "10" and max "99.5", "-99"
        // gives an empty min, and "10-20-30" gives min "10" and max "20-30".
        const std::size_t dash = value.find('-');
        if (dash == std::string_view::npos)
            return "--price takes MIN-MAX, either side may be empty (10-99.5, 10-, -99), not '" + std::string(value)
                 + "'";
        // Any dash ticks the price switch, even a lone "-" that leaves both boxes empty.
        editor.priceFilter = true;
        editor.minPrice = std::string(value.substr(0, dash));
        editor.maxPrice = std::string(value.substr(dash + 1));
        return {};
    };
    std::vector<CommandOption> options{
        {"--words", true, text(editor.words, &wordsGiven)},
        {"--filter", true, text(editor.filter)},
        {"--price", true, price},
        {"--site", true, appendSite(editor.sites)},
        {"--platform", true, appendPlatform(editor.platforms)},
        {"--push", true, text(editor.push)},
    };
    for (CommandOption& option : options) {
        // Each editor option is wrapped so that every use appends its name to `seen` before the
        // real handler runs. The name is recorded even when that handler then refuses the value.
        option.handle = [name = option.name, handle = std::move(option.handle), &seen](std::string_view value) {
            seen.push_back(name);
            return handle(value);
        };
    }
    return options;
}

} // namespace

std::string_view rulesActionName(RulesAction action)
{
    // Searches ActionNames in order. None has no entry, so it yields an empty view.
    for (const ActionName& entry : ActionNames)
        if (entry.action == action)
            return entry.name;
    return {};
}

ParsedRulesCommand parseRulesCommand(std::span<const std::string_view> args)
{
    ParsedRulesCommand parsed;
    RulesCommandOptions& options = parsed.options;

    bool answered = false;
    const auto answer = [&](bool yes) -> ValueHandler {
        return [&options, &answered, yes](std::string_view) {
            // `answered` tells a first --yes or --no from a repeat. Repeating the same answer is
            // accepted, while the opposite one is an error. Either way the last one given sets
            // options.yes.
            const bool clash = answered && options.yes != yes;
            answered = true;
            options.yes = yes;
            return clash ? std::string("--yes and --no exclude each other") : std::string();
        };
    };
    bool wordsGiven = false;
    std::vector<std::string_view> editorOptionsSeen;
    std::vector<std::string_view> operands;
    ArgumentTable table{
        .command = "rules",
        .options = editorOptions(options.editor, wordsGiven, editorOptionsSeen),
        .operand = collectInto(operands),
        .valueHelp = "rules add",
    };
    // --yes, --no and --days are added after editorOptions has wrapped its options, so they never
    // land in editorOptionsSeen.
    table.options.push_back({"--yes", false, answer(true)});
    table.options.push_back({"--no", false, answer(false)});
    bool daysGiven = false;
    table.options.push_back({"--days", true, [&options, &daysGiven](std::string_view value) -> std::string {
                                 daysGiven = true;
                                 // Days reuse the rule-number check plus an upper bound of 90, so
                                 // "0", "91" and "7d" are all refused. daysGiven is already set,
                                 // so a refused value still counts as given.
                                 const std::optional<int> days = parseRowNumber(value);
                                 if (!days || *days > 90)
                                     return "--days takes a whole number from 1 to 90, not '" + std::string(value)
                                          + "'";
                                 options.days = *days;
                                 return {};
                             }});
    ArgumentsRead read = readArguments(args, table);

    // With no operands the action stays None, so the subcommand-specific checks below are all
    // skipped.
    if (operands.empty()) {
        read.fail("no subcommand given: list, add, delete, copy, paste, upload or try (see tessaro-cli rules --help)");
    } else {
        // Only the first operand names the subcommand. Matching is exact, so "List" is unknown.
        for (const ActionName& entry : ActionNames)
            if (entry.name == operands.front())
                options.action = entry.action;
        if (options.action == RulesAction::None)
            read.fail("unknown subcommand '" + std::string(operands.front())
                      + "': list, add, delete, copy, paste, upload or try (see tessaro-cli rules --help)");
    }

    const std::string_view action = rulesActionName(options.action);
    // `rest` holds the operands after the subcommand. It is also empty when there were none, so
    // nothing below reads past the vector.
    const std::span<const std::string_view> rest =
        operands.empty() ? std::span<const std::string_view>() : std::span(operands).subspan(1);
    // Only the first misplaced editor option is named: "rules delete 2 --filter x --push y"
    // reports --filter.
    if (options.action != RulesAction::None && options.action != RulesAction::Add && !editorOptionsSeen.empty())
        read.fail(std::string(editorOptionsSeen.front()) + " belongs to 'rules add' only");
    if (options.action != RulesAction::None && options.action != RulesAction::Try && daysGiven)
        read.fail("--days belongs to 'rules try' only");

    // More than one number is refused for all three. A missing number is an error for delete and
    // try, while copy without one leaves row empty, which runRulesCommand takes as every rule.
    switch (options.action) {
    case RulesAction::Delete:
    case RulesAction::Copy:
    case RulesAction::Try:
        if (rest.size() > 1) {
            read.fail("'rules " + std::string(action) + "' takes one rule number at most");
        } else if (rest.size() == 1) {
            options.row = parseRowNumber(rest.front());
            if (!options.row)
                read.fail("a rule number is 1, 2, … as 'rules list' counts them, not '" + std::string(rest.front())
                          + "'");
        } else if (options.action == RulesAction::Delete) {
            read.fail("'rules delete' needs the number of the rule to delete (see tessaro-cli rules delete --help)");
        } else if (options.action == RulesAction::Try) {
            read.fail("'rules try' needs the number of the rule to try (see tessaro-cli rules try --help)");
        }
        break;
    case RulesAction::Add:
        if (!rest.empty())
            read.fail("'rules add' takes options only; put words with blanks in quotes: --words '奶粉 3段'");
        else if (!wordsGiven)
            read.fail("'rules add' needs --words TEXT (an empty TEXT makes a rule without words)");
        break;
    case RulesAction::List:
    case RulesAction::Paste:
    case RulesAction::Upload:
        if (!rest.empty())
            read.fail("'rules " + std::string(action) + "' takes no operand, not '" + std::string(rest.front()) + "'");
        break;
    case RulesAction::None:
        break;
    }

    // Help and error are read last, after every failure above has been recorded.
    options.help = read.help();
    parsed.error = read.error();
    return parsed;
}

} // namespace tessaro::cli
