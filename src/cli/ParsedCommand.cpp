/*
 * Decides, from a parsed command's error and help flag, whether the command answers at once
 * instead of running.
 */
#include "cli/ParsedCommand.h"

#include "cli/ExitStatus.h"

namespace tessaro::cli {

std::optional<int> answerWithoutRunning(std::string_view command, const std::string& error, bool help,
                                        const std::function<std::string()>& helpText, std::ostream& out,
                                        std::ostream& err)
{
    // The error is checked before help. With both set, only the refusal is written and helpText is
    // never called.
    if (!error.empty()) {
        err << "tessaro-cli " << command << ": " << error << '\n';
        return ExitUsage;
    }
    if (help) {
        out << helpText();
        return ExitDone;
    }
    return std::nullopt;
}

} // namespace tessaro::cli
