/*
 * Runs the command-line token loop that every command shares. readArguments walks the tokens once,
 * hands option values to each CommandOption's handler and operands to the table's operand handler,
 * and gathers help requests and refusals in an ArgumentsRead. Every handler result passes through
 * fail, which keeps only the first non-empty message. As a result, an accepted value (an empty
 * result) changes nothing, and any refusal after the first is dropped.
 */
#include "cli/ArgumentReader.h"

#include <algorithm>

namespace tessaro::cli {

// An empty message arriving while error_ is still empty leaves error_ empty, which is how accepted
// values pass through without effect.
void ArgumentsRead::fail(std::string message)
{
    if (error_.empty())
        error_ = std::move(message);
}

ValueHandler collectInto(std::vector<std::string_view>& operands)
{
    // Captures `operands` by reference and accepts every operand; the views point into the
    // caller's argument storage.
    return [&operands](std::string_view operand) {
        operands.push_back(operand);
        return std::string();
    };
}

ArgumentsRead readArguments(std::span<const std::string_view> args, const ArgumentTable& table)
{
    ArgumentsRead read;
    // For example, seeHelp("rules add") gives " (see tessaro-cli rules add --help)".
    const auto seeHelp = [](std::string_view page) { return " (see tessaro-cli " + std::string(page) + " --help)"; };
    const auto refuseUnknown = [&](std::string_view token) {
        read.fail("unknown " + std::string(table.unknownWord) + " '" + std::string(token) + "'"
                  + seeHelp(table.command));
    };

    bool optionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        // After "--" every token is an operand. So are a lone "-" and any token that does not
        // start with '-'.
        if (optionsEnded || arg.size() < 2 || arg.front() != '-') {
            if (table.operand)
                read.fail(table.operand(arg));
            else
                refuseUnknown(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        if (arg == "--help" || arg == "-h") {
            read.askForHelp();
            continue;
        }

        // Without '=', equals is npos and substr keeps the whole token: "--site=x" gives the name
        // "--site", while "--once" stays "--once".
        const std::size_t equals = arg.find('=');
        const std::string_view name = arg.substr(0, equals);
        const auto option = std::find_if(table.options.begin(), table.options.end(),
                                         [name](const CommandOption& candidate) { return candidate.name == name; });
        // A flag is known by its exact name only: "--once=1" is no flag.
        if (option == table.options.end() || (!option->takesValue && equals != std::string_view::npos)) {
            refuseUnknown(arg);
            continue;
        }
        std::string_view value;
        if (option->takesValue) {
            if (equals != std::string_view::npos) {
                value = arg.substr(equals + 1);
            } else if (i + 1 < args.size()) {
                // The next token is consumed whatever it is, so "--site --help" takes "--help" as
                // the site and does not ask for help.
                value = args[++i];
            } else {
                // The message points at valueHelp when it is set, so a subcommand's missing value
                // can name its own page rather than the command's.
                read.fail(std::string(name) + " needs a value"
                          + seeHelp(table.valueHelp.empty() ? table.command : table.valueHelp));
                continue;
            }
        }
        // A flag arrives here with `value` still empty.
        read.fail(option->handle(value));
    }
    return read;
}

} // namespace tessaro::cli
