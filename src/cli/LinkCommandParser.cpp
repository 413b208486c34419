#include "cli/LinkCommandParser.h"

#include <vector>

namespace tessaro::cli {

ParsedLinkCommand parseLinkCommand(std::span<const std::string_view> args, std::string_view command,
                                   bool takesPlatform)
{
    ParsedLinkCommand parsed;
    const std::string seeHelp = " (see tessaro-cli " + std::string(command) + " --help)";
    const auto fail = [&](std::string message) {
        if (parsed.error.empty())
            parsed.error = std::move(message) + seeHelp;
    };

    std::vector<std::string_view> links;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        if (optionsEnded || arg.size() < 2 || arg.front() != '-') {
            links.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        if (arg == "--help" || arg == "-h") {
            parsed.help = true;
            continue;
        }
        const std::string_view name = arg.substr(0, arg.find('='));
        if (!takesPlatform || name != "--platform") {
            fail("unknown option '" + std::string(arg) + "'");
            continue;
        }
        if (name.size() < arg.size())
            parsed.platformText = std::string(arg.substr(name.size() + 1));
        else if (i + 1 < args.size())
            parsed.platformText = std::string(args[++i]);
        else
            fail("--platform needs a value");
    }

    if (links.empty())
        fail("no LINK given");
    else if (links.size() > 1)
        fail("one LINK only");
    else if (links.front().empty())
        fail("the LINK is empty");
    else
        parsed.link = std::string(links.front());

    if (parsed.help)
        parsed.error.clear();
    return parsed;
}

} // namespace tessaro::cli
