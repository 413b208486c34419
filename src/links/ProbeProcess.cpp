#include "links/ProbeProcess.h"

#include "util/text/AsciiText.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <optional>
#include <system_error>
#include <vector>

extern char** environ;

namespace tessaro::links {

namespace {

// A probe prints one address; more than this is no answer.
constexpr std::size_t MaxOutput = 64 * 1024;

bool isExecutableFile(const std::filesystem::path& path)
{
    std::error_code error;
    return !path.empty() && std::filesystem::is_regular_file(path, error) && ::access(path.c_str(), X_OK) == 0;
}

// Closes a descriptor once.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd = -1)
        : fd_(fd)
    {
    }
    ~FileDescriptor() { reset(); }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }
    void reset()
    {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_;
};

// Starts `program` with one argument, standard input from /dev/null,
// standard output into `outWrite` and standard error discarded. It stays in
// the caller's process group, so Ctrl+C at a terminal ends it with the
// caller. -1 when it could not be started.
pid_t spawnProbe(const std::filesystem::path& program, const std::string& link, int outRead, int outWrite)
{
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    if (posix_spawn_file_actions_init(&actions) != 0)
        return -1;
    if (posix_spawnattr_init(&attributes) != 0) {
        posix_spawn_file_actions_destroy(&actions);
        return -1;
    }
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, outWrite, STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclose(&actions, outRead);
    posix_spawn_file_actions_addclose(&actions, outWrite);

    // Signals the caller ignores or blocks come back to their defaults.
    sigset_t defaults, none;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGTERM);
    sigaddset(&defaults, SIGPIPE);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

    std::string programText = program.string();
    std::string argument = link;
    std::array<char*, 3> argv{programText.data(), argument.data(), nullptr};
    pid_t pid = -1;
    const int failed = posix_spawn(&pid, programText.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    return failed == 0 ? pid : -1;
}

// Waits for the child without blocking past `deadline`; its exit status, or
// nothing when the deadline passed first.
std::optional<int> reapBy(pid_t pid, std::chrono::steady_clock::time_point deadline)
{
    for (;;) {
        int status = 0;
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid)
            return status;
        if (done < 0 && errno != EINTR)
            return -1;
        if (std::chrono::steady_clock::now() >= deadline)
            return std::nullopt;
        ::usleep(10'000);
    }
}

} // namespace

ProbeProcess::ProbeProcess(std::filesystem::path program, std::chrono::milliseconds timeLimit,
                           std::chrono::milliseconds grace)
    : program_(program.empty() ? findProgram() : std::move(program))
    , limit_(timeLimit + grace)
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
    const std::filesystem::path folder = self.parent_path();
    for (const std::filesystem::path& candidate :
         {folder / "tessaro-probe", (folder / ".." / "probe" / "tessaro-probe").lexically_normal()}) {
        if (isExecutableFile(candidate))
            return candidate;
    }
    return {};
}

std::string ProbeProcess::resolve(const std::string& link)
{
    if (link.empty() || !isExecutableFile(program_))
        return link;

    std::array<int, 2> pipeEnds{-1, -1};
    if (::pipe2(pipeEnds.data(), O_CLOEXEC) != 0)
        return link;
    FileDescriptor outRead(pipeEnds[0]);
    FileDescriptor outWrite(pipeEnds[1]);
    const pid_t pid = spawnProbe(program_, link, outRead.get(), outWrite.get());
    outWrite.reset();
    if (pid <= 0)
        return link;

    const auto deadline = std::chrono::steady_clock::now() + limit_;
    std::string output;
    bool overflow = false;
    // Read until the probe has written its line, closed its output, or the
    // time is up.
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            break;
        pollfd watched{outRead.get(), POLLIN, 0};
        const int ready = ::poll(&watched, 1, static_cast<int>(std::min<long long>(left.count(), 1000)));
        if (ready < 0 && errno != EINTR)
            break;
        if (ready <= 0)
            continue;
        std::array<char, 4096> buffer;
        const ssize_t got = ::read(outRead.get(), buffer.data(), buffer.size());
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
    outRead.reset();

    std::optional<int> status = overflow ? std::nullopt : reapBy(pid, deadline);
    if (!status) {
        // Past its time (or no answer): the probe is ended; the browser's
        // helper processes end with it.
        ::kill(pid, SIGKILL);
        while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
        return link;
    }
    if (!WIFEXITED(*status) || WEXITSTATUS(*status) != 0)
        return link;

    const std::string line(util::trimAscii(std::string_view(output).substr(0, output.find('\n'))));
    return line.empty() ? link : line;
}

} // namespace tessaro::links
