#pragma once

#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tessaro::cli {

/// Takes one value (an option's or an operand): returns empty when it is
/// taken, otherwise the one-line reason it is refused.
using ValueHandler = std::function<std::string(std::string_view value)>;

/// One option of a command, as "--name" alone or, when it takes a value, as
/// "--name VALUE" or "--name=VALUE". A flag's handler is called with an empty
/// value.
struct CommandOption {
    std::string_view name;
    bool takesValue = false;
    ValueHandler handle;
};

/// What a command reads: its options, its operands and how its refusals
/// point at its help.
struct ArgumentTable {
    /// The command as typed after tessaro-cli ("search"); refusals of a token
    /// end in " (see tessaro-cli search --help)".
    std::string_view command;
    std::vector<CommandOption> options;
    /// Takes each operand in order. Without one, an operand is refused as an
    /// unknown one.
    ValueHandler operand;
    /// How a refusal calls a token it does not know: "unknown option '-x'".
    std::string_view unknownWord = "option";
    /// The help page a missing value points at ("rules add"); the command's
    /// when empty.
    std::string_view valueHelp;
};

/// What reading the arguments found besides what the handlers took: whether
/// help was asked for and the first refusal. A command adds the refusals of
/// its own checks after reading, so that the first of all is the one shown.
class ArgumentsRead {
public:
    bool help() const { return help_; }
    void askForHelp() { help_ = true; }

    /// Keeps `message` unless a refusal came before it.
    void fail(std::string message);

    /// The first refusal; empty when there was none and when help was asked
    /// for, since --help anywhere wins over every error.
    std::string error() const { return help_ ? std::string() : error_; }

private:
    bool help_ = false;
    std::string error_;
};

/// An operand handler that keeps every operand in `operands`, which must
/// outlive it; the command checks them after reading.
ValueHandler collectInto(std::vector<std::string_view>& operands);

/// The token loop every command shares. "--" ends the options; "--help" and
/// "-h" ask for help; a token of two or more characters that starts with '-'
/// is an option of `table` (a flag only as exactly its name), anything else
/// an operand. An option's value is the rest after '=' or else the next
/// token, whatever it looks like. Reading goes on after a refusal.
ArgumentsRead readArguments(std::span<const std::string_view> args, const ArgumentTable& table);

} // namespace tessaro::cli
