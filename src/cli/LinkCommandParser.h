#pragma once

#include <span>
#include <string>
#include <string_view>

namespace tessaro::cli {

/// The options of `tessaro-cli resolve` and `tessaro-cli convert`, or the
/// one-line reason they are not usable (`error` non-empty).
struct ParsedLinkCommand {
    std::string link;
    std::string platformText; ///< convert only: the deal's platform text
    bool help = false;
    std::string error;

    bool ok() const { return error.empty(); }
};

/// Reads the arguments after the command name: --help, "--" to end the
/// options, exactly one non-empty LINK, and with `takesPlatform` also
/// --platform TEXT (or --platform=TEXT). --help anywhere wins over every
/// error. `command` names the command in messages.
ParsedLinkCommand parseLinkCommand(std::span<const std::string_view> args, std::string_view command,
                                   bool takesPlatform);

} // namespace tessaro::cli
