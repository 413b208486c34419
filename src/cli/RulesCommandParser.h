#pragma once

#include "cli/ParsedCommand.h"
#include "cli/RulesCommandOptions.h"

#include <span>
#include <string_view>

namespace tessaro::cli {

using ParsedRulesCommand = ParsedCommand<RulesCommandOptions>;

/// Reads the arguments that follow "rules": the subcommand (list, add,
/// delete N, copy [N], paste, upload), --yes or --no, --help, and for add
/// --words TEXT (required), --filter TEXT, --price MIN-MAX, --site NAME and
/// --platform NAME (repeatable, as for search) and --push TARGET. Each
/// option also takes the form --name=VALUE. --help anywhere wins over every
/// error.
ParsedRulesCommand parseRulesCommand(std::span<const std::string_view> args);

/// The subcommand's name as typed ("list" …), empty for none.
std::string_view rulesActionName(RulesAction action);

} // namespace tessaro::cli
