#pragma once

#include "cli/RulesCommandOptions.h"

#include <string>

namespace tessaro::cli {

/// The overview of every command, for `tessaro-cli --help` and a command line
/// that names no known command.
std::string programUsage();

/// The full help of `tessaro-cli search`.
std::string searchHelp();

/// The help of `tessaro-cli rules` (RulesAction::None), or of one of its
/// subcommands.
std::string rulesHelp(RulesAction action);

/// The full help of `tessaro-cli monitor`.
std::string monitorHelp();

/// The full help of `tessaro-cli resolve`.
std::string resolveHelp();

/// The full help of `tessaro-cli convert`.
std::string convertHelp();

/// The full help of `tessaro-cli history`.
std::string historyHelp();

} // namespace tessaro::cli
