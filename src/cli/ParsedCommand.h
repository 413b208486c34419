#pragma once

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

namespace tessaro::cli {

/// A command's options as read from its arguments, or the one-line reason
/// they are not usable (`error` non-empty). Every Options has `help`.
template <typename Options>
struct ParsedCommand {
    Options options;
    std::string error;

    bool ok() const { return error.empty(); }
};

/// The answer to arguments that are refused or ask for help, before the
/// command touches a file: the refusal as "tessaro-cli COMMAND: ERROR" on
/// `err` (ExitUsage), or the help on `out` (ExitDone). Nothing when the
/// command is to run.
std::optional<int> answerWithoutRunning(std::string_view command, const std::string& error, bool help,
                                        const std::function<std::string()>& helpText, std::ostream& out,
                                        std::ostream& err);

template <typename Options>
std::optional<int> answerWithoutRunning(std::string_view command, const ParsedCommand<Options>& parsed,
                                        const std::function<std::string()>& helpText, std::ostream& out,
                                        std::ostream& err)
{
    return answerWithoutRunning(command, parsed.error, parsed.options.help, helpText, out, err);
}

} // namespace tessaro::cli
