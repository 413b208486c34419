#pragma once

#include "cli/ParsedCommand.h"
#include "cli/SearchCommandOptions.h"

#include <span>
#include <string_view>

namespace tessaro::cli {

using ParsedSearchCommand = ParsedCommand<SearchCommandOptions>;

/// Reads the arguments that follow "search": --site NAME and --platform NAME
/// (repeatable; a Chinese name or the ASCII name, any case), --price MIN-MAX,
/// --help, "--" to end the options, and exactly one KEYWORD. Each option also
/// takes the form --name=VALUE. --help anywhere wins over every error.
ParsedSearchCommand parseSearchCommand(std::span<const std::string_view> args);

} // namespace tessaro::cli
