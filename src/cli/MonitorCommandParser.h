#pragma once

#include "cli/ParsedCommand.h"

#include <span>
#include <string_view>

namespace tessaro::cli {

/// What `tessaro-cli monitor` was asked to do.
struct MonitorCommandOptions {
    bool help = false;
    bool once = false; ///< one pass, then exit

    friend bool operator==(const MonitorCommandOptions&, const MonitorCommandOptions&) = default;
};

using ParsedMonitorCommand = ParsedCommand<MonitorCommandOptions>;

/// Reads the arguments that follow "monitor": --once and --help; it takes no
/// operand. --help anywhere wins over every error.
ParsedMonitorCommand parseMonitorCommand(std::span<const std::string_view> args);

} // namespace tessaro::cli
