#pragma once

#include "util/process/FileDescriptor.h"

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace tessaro::util {

/// One child process started without a shell, owned until it has been
/// waited for: an owner that goes while its child still runs ends the child
/// (SIGKILL) and waits for it, so no child is left running unowned or as a
/// zombie. Move-only.
class Subprocess {
public:
    Subprocess() = default;
    Subprocess(Subprocess&& other) noexcept;
    Subprocess& operator=(Subprocess&& other) noexcept;
    Subprocess(const Subprocess&) = delete;
    Subprocess& operator=(const Subprocess&) = delete;
    ~Subprocess();

    /// Starts `program` with `arguments` after its name: standard input from
    /// /dev/null, standard output into a pipe whose reading end is output(),
    /// standard error discarded. The child stays in the caller's process
    /// group, so Ctrl+C at a terminal ends it with the caller; SIGINT,
    /// SIGTERM and SIGPIPE come back to their defaults and no signal is
    /// blocked, whatever the caller ignores or blocks. Not running() when it
    /// could not be started.
    static Subprocess startReadingOutput(const std::filesystem::path& program,
                                         const std::vector<std::string>& arguments);

    /// Starts `program` with no arguments, in `folder` and a session of its
    /// own, and does not wait for it: it is no child of this process, so it
    /// outlives the caller and is never left a zombie. Its signal mask is
    /// emptied and SIGPIPE comes back to its default. False when it could not
    /// be started (its error is known before this returns).
    static bool startDetached(const std::filesystem::path& program, const std::filesystem::path& folder);

    /// Whether a child was started and has not been waited for.
    bool running() const { return pid_ > 0; }

    /// The reading end of the child's standard output; invalid when nothing
    /// was started.
    FileDescriptor& output() { return output_; }

    /// Waits for the child to end, but not past `deadline`: its wait status,
    /// or nothing when the deadline came first (the child still runs). -1
    /// when the wait itself failed; the child is then no longer owned.
    std::optional<int> waitUntil(std::chrono::steady_clock::time_point deadline);
    /// Waits for the child to end: its wait status, -1 when the wait failed
    /// or nothing runs.
    int wait();
    /// Ends the child at once (SIGKILL) and waits for it.
    void kill();

private:
    explicit Subprocess(pid_t pid) : pid_(pid) {}

    pid_t pid_ = -1;
    FileDescriptor output_;
};

} // namespace tessaro::util
