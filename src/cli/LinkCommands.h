#pragma once

#include <ostream>
#include <span>
#include <string_view>

namespace tessaro::cli {

/// `tessaro-cli resolve LINK`: follows the link to its shop address with the
/// direct-link rules (the hidden browser runs as the tessaro-probe program)
/// and writes that address as one line to `out`. Returns the exit status.
int runResolveCommand(std::span<const std::string_view> args, std::ostream& out, std::ostream& err);

/// `tessaro-cli convert LINK [--platform TEXT]`: resolves the link as a
/// card's direct-link action does, passes both through the Tessaro
/// link-conversion service and writes two lines to `out`: the link to open
/// (the converted link, or LINK itself when the service gave none) and the
/// shop password (empty when none). Returns the exit status.
int runConvertCommand(std::span<const std::string_view> args, std::ostream& out, std::ostream& err);

} // namespace tessaro::cli
