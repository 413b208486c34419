/*
 * Wraps a probe process as the command line's hidden browser, with its time limit taken from the
 * settings, and writes a note to standard error when no probe program was found.
 */
#include "cli/CommandLineProbe.h"

#include <chrono>

namespace tessaro::cli {

CommandLineProbe::CommandLineProbe(const settings::Settings& settings, std::ostream& err, std::string_view command)
    : probe_({}, std::chrono::milliseconds(settings.probeTimeLimitMs())), err_(err), command_(command)
{
}

std::string CommandLineProbe::resolve(const std::string& link, std::stop_token stop)
{
    // The note is written on every call that finds no program, not only the first.
    if (probe_.program().empty())
        err_ << "tessaro-cli " << command_
             << ": tessaro-probe was not found (set TESSARO_PROBE or install it beside tessaro-cli);"
                " the link is left as it is\n";
    return probe_.resolve(link, stop);
}

} // namespace tessaro::cli
