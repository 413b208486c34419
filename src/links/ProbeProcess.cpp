#include "links/ProbeProcess.h"

#include "util/process/Subprocess.h"
#include "util/text/AsciiText.h"

#include <cerrno>
#include <cstdlib>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <optional>
#include <system_error>

namespace tessaro::links {

namespace {

// A probe prints one address; more than this is no answer.
constexpr std::size_t MaxOutput = 64 * 1024;
// How often a waiting resolution looks at its stop request.
constexpr std::chrono::milliseconds StopCheck{50};

bool isExecutableFile(const std::filesystem::path& path)
{
    std::error_code error;
    return !path.empty() && std::filesystem::is_regular_file(path, error) && ::access(path.c_str(), X_OK) == 0;
}

} // namespace

ProbeProcess::ProbeProcess(std::filesystem::path program, std::chrono::milliseconds timeLimit,
                           std::chrono::milliseconds grace)
    : program_(program.empty() ? findProgram() : std::move(program)), limit_(timeLimit + grace)
{
}

std::filesystem::path ProbeProcess::findProgram()
{
    if (const char* named = std::getenv("TESSARO_PROBE"); named && *named)
        return isExecutableFile(named) ? std::filesystem::path(named) : std::filesystem::path();
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error)
        return {};
    return findProgramNear(self.parent_path());
}

std::filesystem::path ProbeProcess::findProgramNear(const std::filesystem::path& folder)
{
    for (const std::filesystem::path& candidate :
         {folder / "tessaro-probe", (folder / ".." / "libexec" / "tessaro" / "tessaro-probe").lexically_normal(),
          (folder / ".." / "probe" / "tessaro-probe").lexically_normal()}) {
        if (isExecutableFile(candidate))
            return candidate;
    }
    return {};
}

std::string ProbeProcess::resolve(const std::string& link, std::stop_token stop)
{
    if (stop.stop_requested())
        return {};
    if (link.empty() || !isExecutableFile(program_))
        return link;

    // The child stays in the caller's process group, so Ctrl+C at a terminal
    // ends it with the caller.
    util::Subprocess probe = util::Subprocess::startReadingOutput(program_, {link});
    if (!probe.running())
        return link;
    util::FileDescriptor& out = probe.output();

    const auto deadline = std::chrono::steady_clock::now() + limit_;
    std::string output;
    bool overflow = false;
    // Read until the probe has written its line, closed its output, the
    // time is up or the caller stops.
    for (;;) {
        if (stop.stop_requested()) {
            probe.kill();
            return {};
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            break;
        pollfd watched{out.get(), POLLIN, 0};
        const int ready = ::poll(&watched, 1, static_cast<int>(std::min<long long>(left.count(), StopCheck.count())));
        if (ready < 0 && errno != EINTR)
            break;
        if (ready <= 0)
            continue;
        std::array<char, 4096> buffer;
        const ssize_t got = ::read(out.get(), buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        output.append(buffer.data(), static_cast<std::size_t>(got));
        if (output.size() > MaxOutput) {
            overflow = true;
            break;
        }
        // The answer is one line; helper processes of the browser may keep
        // the pipe open after it.
        if (output.find('\n') != std::string::npos)
            break;
    }
    out.reset();

    // The probe ends once its browser has shut down.
    std::optional<int> status;
    while (!overflow && !status && !stop.stop_requested() && std::chrono::steady_clock::now() < deadline)
        status = probe.waitUntil(std::min(deadline, std::chrono::steady_clock::now() + StopCheck));
    if (stop.stop_requested()) {
        probe.kill();
        return {};
    }
    if (!status) {
        // Past its time (or no answer): the probe is ended; the browser's
        // helper processes end with it.
        probe.kill();
        return link;
    }
    if (!WIFEXITED(*status) || WEXITSTATUS(*status) != 0)
        return link;

    const std::string line(util::trimAscii(std::string_view(output).substr(0, output.find('\n'))));
    return line.empty() ? link : line;
}

} // namespace tessaro::links
