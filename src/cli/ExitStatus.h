#pragma once

namespace tessaro::cli {

/// Exit statuses of the command line.
enum ExitStatus : int {
    ExitDone = 0,
    /// A command that did not do what it was asked: an add the editor's
    /// checks refused, an upload that failed or was not wanted, a Config.data
    /// that could not be written.
    ExitNotDone = 1,
    ExitUsage = 2,
    ExitInterrupted = 130,
};

} // namespace tessaro::cli
