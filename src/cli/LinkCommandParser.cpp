/*
 * Parses the arguments of a one-link command with the shared argument reader. Operands are
 * collected into a list first, then checked for exactly one non-empty link.
 */
#include "cli/LinkCommandParser.h"

#include "cli/ArgumentReader.h"

#include <vector>

namespace tessaro::cli {

ParsedLinkCommand parseLinkCommand(std::span<const std::string_view> args, std::string_view command,
                                   bool takesPlatform)
{
    ParsedLinkCommand parsed;
    LinkCommandOptions& options = parsed.options;
    std::vector<std::string_view> links;
    ArgumentTable table{.command = command, .operand = collectInto(links)};
    if (takesPlatform) {
        // The value is stored as given. A repeated --platform overwrites the earlier value.
        table.options.push_back({"--platform", true, [&options](std::string_view value) {
                                     options.platformText = std::string(value);
                                     return std::string();
                                 }});
    }
    ArgumentsRead read = readArguments(args, table);

    const std::string seeHelp = " (see tessaro-cli " + std::string(command) + " --help)";
    // The link is checked after all arguments are read, so extra links give one error, not one per
    // operand.
    if (links.empty())
        read.fail("no LINK given" + seeHelp);
    else if (links.size() > 1)
        read.fail("one LINK only" + seeHelp);
    else if (links.front().empty())
        read.fail("the LINK is empty" + seeHelp);
    else
        options.link = std::string(links.front());

    // Help and error are both passed on, so the caller decides what to answer.
    options.help = read.help();
    parsed.error = read.error();
    return parsed;
}

} // namespace tessaro::cli
