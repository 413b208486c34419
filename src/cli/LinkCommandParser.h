#pragma once

#include "cli/ParsedCommand.h"

#include <span>
#include <string>
#include <string_view>

namespace tessaro::cli {

/// What `tessaro-cli resolve` or `tessaro-cli convert` was asked to do.
struct LinkCommandOptions {
    bool help = false;
    std::string link;
    std::string platformText; ///< convert only: the deal's platform text

    friend bool operator==(const LinkCommandOptions&, const LinkCommandOptions&) = default;
};

using ParsedLinkCommand = ParsedCommand<LinkCommandOptions>;

/// Reads the arguments after the command name: --help, "--" to end the
/// options, exactly one non-empty LINK, and with `takesPlatform` also
/// --platform TEXT (or --platform=TEXT). --help anywhere wins over every
/// error. `command` names the command in messages.
ParsedLinkCommand parseLinkCommand(std::span<const std::string_view> args, std::string_view command,
                                   bool takesPlatform);

} // namespace tessaro::cli
