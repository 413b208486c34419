#pragma once

#include <ostream>
#include <span>
#include <string_view>

namespace tessaro::cli {

/// `tessaro-cli monitor [--once]`: the monitoring cycle without a window. The
/// rules and the interval come from Config.data (never written); the first
/// pass runs at once. Cards and notes go to `err` as the search prints them,
/// each desktop alert to `out` as "alert: TITLE | MESSAGE"; pushes are sent.
/// With --once one pass runs and the status is 0; otherwise passes follow
/// the interval until SIGINT (130). `args` are the arguments after "monitor".
int runMonitorCommand(std::span<const std::string_view> args, std::ostream& out, std::ostream& err);

} // namespace tessaro::cli
