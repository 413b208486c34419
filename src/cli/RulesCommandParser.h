#pragma once

#include "cli/RulesCommandOptions.h"

#include <span>
#include <string>
#include <string_view>

namespace tessaro::cli {

/// The options of `tessaro-cli rules`, or the one-line reason they are not
/// usable (`error` non-empty).
struct ParsedRulesCommand {
    RulesCommandOptions options;
    std::string error;

    bool ok() const { return error.empty(); }
};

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
