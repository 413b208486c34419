#pragma once

#include <ostream>
#include <span>
#include <string_view>

namespace tessaro::cli {

/// `tessaro-cli search`: loads the window's saved choices into a headless
/// control state, applies the options, runs the search controller with the
/// real scrapers and writes the report to `out`, progress and usage errors to
/// `err`. SIGINT during the search stops it and still writes the report.
/// Returns the exit status. `args` are the arguments after "search".
int runSearchCommand(std::span<const std::string_view> args, std::ostream& out, std::ostream& err);

} // namespace tessaro::cli
