#pragma once

#include "cli/SearchCommandOptions.h"

#include <span>
#include <string>
#include <string_view>

namespace tessaro::cli {

/// The options of `tessaro-cli search`, or the one-line reason they are not
/// usable (`error` non-empty).
struct ParsedSearchCommand {
    SearchCommandOptions options;
    std::string error;

    bool ok() const { return error.empty(); }
};

/// Reads the arguments that follow "search": --site NAME and --platform NAME
/// (repeatable; a Chinese name or the ASCII name, any case), --price MIN-MAX,
/// --help, "--" to end the options, and exactly one KEYWORD. Each option also
/// takes the form --name=VALUE. --help anywhere wins over every error.
ParsedSearchCommand parseSearchCommand(std::span<const std::string_view> args);

/// "什么值得买 (Shenmezhidemai), 白菜哦 (Baicaio), …", for messages and help.
std::string acceptedSiteNames();
/// "淘宝 (Taobao), 京东 (Jd), …".
std::string acceptedPlatformNames();

} // namespace tessaro::cli
