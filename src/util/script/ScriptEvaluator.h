#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tessaro::util {

/// Runs JavaScript and gives results as text.
///
/// Scripts see plain JavaScript only: the standard built-ins, no host
/// objects, no files, network or other programs. Every run is interrupted
/// when it passes the time limit (2 s unless set). Texts in and out are
/// program text (UTF-8). An evaluator is used only on the thread that
/// created it; evaluators on different threads share nothing. A moved-from
/// evaluator may only be assigned to or destroyed.
class ScriptEvaluator {
public:
    static constexpr std::chrono::milliseconds DefaultTimeout{2000};
    static constexpr std::size_t MaxCallArguments = 7;

    ScriptEvaluator();
    ~ScriptEvaluator();
    ScriptEvaluator(ScriptEvaluator&&) noexcept;
    ScriptEvaluator& operator=(ScriptEvaluator&&) noexcept;
    ScriptEvaluator(const ScriptEvaluator&) = delete;
    ScriptEvaluator& operator=(const ScriptEvaluator&) = delete;

    /// The result of `expression` (a script; its last statement's value) as
    /// String() gives it; empty for undefined and null, and when the script
    /// throws, does not parse or runs out of time.
    std::string evaluate(std::string_view expression);

    /// Runs `statement`; false when it throws, does not parse or runs out of
    /// time.
    bool execute(std::string_view statement);

    /// Adds `code` (typically function definitions) to the engine's global
    /// scope for later calls; false as for execute.
    bool addCode(std::string_view code);

    /// Calls the global function `functionName` with up to seven text
    /// arguments; the result as evaluate gives it. More arguments, a missing
    /// function or an error give empty text.
    std::string call(std::string_view functionName, const std::vector<std::string>& arguments = {});

    /// A fresh engine: every definition made so far is gone. The language and
    /// the time limit stay.
    void reset();

    /// The text of the error of the last run ("ReferenceError: x is not
    /// defined"); empty when the last run succeeded.
    const std::string& lastError() const;

    /// The script language: "JScript" or "JavaScript", either case, is
    /// accepted (both name the one language this evaluator runs); any other
    /// name gives false and changes nothing.
    bool setLanguage(std::string_view name);
    const std::string& language() const;

    /// The time a run may take before it is interrupted; false, changing
    /// nothing, when `limit` is not positive.
    bool setTimeout(std::chrono::milliseconds limit);
    std::chrono::milliseconds timeout() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace tessaro::util
