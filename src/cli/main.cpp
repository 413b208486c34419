// tessaro-cli: the core of Tessaro without a window, for servers, scripts and
// end-to-end tests. One command per first argument.
#include "cli/CliUsage.h"
#include "cli/ExitStatus.h"
#include "cli/HistoryCommand.h"
#include "cli/LinkCommands.h"
#include "cli/MonitorCommand.h"
#include "cli/RulesCommand.h"
#include "cli/SearchCommand.h"

#include <iostream>
#include <string_view>
#include <vector>

int main(int argc, char* argv[])
{
    using namespace tessaro::cli;
    // Skips argv[0]. The views point into argv, which lives for the whole run.
    const std::vector<std::string_view> args(argv + 1, argv + argc);
    if (args.empty()) {
        std::cerr << programUsage();
        // With no command at all, usage goes to stderr with a usage exit, while an explicit help
        // request prints to stdout and succeeds.
        return ExitUsage;
    }
    const std::string_view command = args.front();
    if (command == "--help" || command == "-h" || command == "help") {
        std::cout << programUsage();
        return ExitDone;
    }
    if (command == "--version") {
        // TESSARO_VERSION must expand to a string literal, since it is joined to its neighbours by
        // literal concatenation.
        std::cout << "tessaro-cli " TESSARO_VERSION "\n";
        return ExitDone;
    }
    // Each command receives only its own arguments, the command word dropped by subspan(1), and
    // its return value becomes the process exit status.
    if (command == "search")
        return runSearchCommand(std::span(args).subspan(1), std::cout, std::cerr);
    if (command == "rules")
        return runRulesCommand(std::span(args).subspan(1), std::cin, std::cout, std::cerr);
    if (command == "monitor")
        return runMonitorCommand(std::span(args).subspan(1), std::cout, std::cerr);
    if (command == "resolve")
        return runResolveCommand(std::span(args).subspan(1), std::cout, std::cerr);
    if (command == "convert")
        return runConvertCommand(std::span(args).subspan(1), std::cout, std::cerr);
    if (command == "history")
        return runHistoryCommand(std::span(args).subspan(1), std::cout, std::cerr);

    // The unrecognised word is echoed before the full usage text, both on stderr.
    std::cerr << "tessaro-cli: unknown or unavailable command '" << command << "'\n\n" << programUsage();
    return ExitUsage;
}
