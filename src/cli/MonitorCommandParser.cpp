/*
 * Turns the words after "monitor" into options by giving readArguments a table with a single flag,
 * --once. The table's help and error results are then copied into the parsed command.
 */
#include "cli/MonitorCommandParser.h"

#include "cli/ArgumentReader.h"

namespace tessaro::cli {

ParsedMonitorCommand parseMonitorCommand(std::span<const std::string_view> args)
{
    ParsedMonitorCommand parsed;
    MonitorCommandOptions& options = parsed.options;
    const ArgumentsRead read =
        readArguments(args, {
                                .command = "monitor",
                                .options = {{"--once", false,
                                             [&options](std::string_view) {
                                                 // The flag takes no value, so its argument is
                                                 // ignored. The empty string returned here means it
                                                 // was accepted.
                                                 options.once = true;
                                                 return std::string();
                                             }}},
                                .unknownWord = "argument",
                            });
    options.help = read.help();
    parsed.error = read.error();
    return parsed;
}

} // namespace tessaro::cli
