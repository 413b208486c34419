#pragma once

#include "links/HiddenBrowser.h"

#include <chrono>
#include <filesystem>
#include <string>

namespace tessaro::links {

/// The hidden browser of the front ends without a window: each resolution
/// runs the tessaro-probe program as a child process (no shell), which loads
/// the link offscreen and prints the address it settled on as one line.
/// Every resolution has a probe of its own, so several may run at once.
/// A probe that cannot be found or started, fails, prints nothing or
/// outlives its time gives the link back. A stop ends the probe at once and
/// gives empty text.
class ProbeProcess final : public HiddenBrowser {
public:
    /// How long beyond the probe's own time limit a probe may take (start-up
    /// of the browser engine, shutting down) before it is killed.
    static constexpr std::chrono::milliseconds DefaultGrace{15000};

    /// `program` to run, or an empty path to find it with findProgram();
    /// a probe is given `timeLimit` (its own wait, from ProbeTimeLimit) plus
    /// `grace` before it is killed.
    ProbeProcess(std::filesystem::path program, std::chrono::milliseconds timeLimit,
                 std::chrono::milliseconds grace = DefaultGrace);

    std::string resolve(const std::string& link, std::stop_token stop) override;

    /// The probe program: $TESSARO_PROBE when set; else findProgramNear() the
    /// running executable's folder. Empty when none of them is an executable
    /// file.
    static std::filesystem::path findProgram();

    /// The probe program for an executable in `folder`: tessaro-probe beside
    /// it; else ../libexec/tessaro/tessaro-probe (an installed program, whose
    /// helpers are not in bin/); else ../probe/tessaro-probe (the build
    /// tree). Empty when none of them is an executable file.
    static std::filesystem::path findProgramNear(const std::filesystem::path& folder);

    const std::filesystem::path& program() const { return program_; }

private:
    std::filesystem::path program_;
    std::chrono::milliseconds limit_;
};

} // namespace tessaro::links
