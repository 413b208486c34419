#pragma once

#include <istream>
#include <ostream>
#include <span>
#include <string_view>

namespace tessaro::cli {

/// `tessaro-cli rules`: loads the window's saved controls into a headless
/// control state, runs the monitor list's command (list, add, delete, copy,
/// paste, upload) on them and writes Config.data back atomically when the
/// command can change it. Output to `out`, message boxes and errors to
/// `err`; paste reads `in`. Returns the exit status. `args` are the
/// arguments after "rules".
int runRulesCommand(std::span<const std::string_view> args, std::istream& in, std::ostream& out, std::ostream& err);

} // namespace tessaro::cli
