/*
 * Starts child processes and owns them until reaped. startReadingOutput uses posix_spawn, with
 * file actions that send standard input and error to /dev/null and standard output into a pipe
 * whose read end goes to the returned owner. startDetached forks twice so the program is not this
 * process's child, and learns through a close-on-exec pipe whether exec succeeded. wait, waitUntil
 * and kill reap the child and clear pid_. The destructor and move assignment check pid_ before
 * killing.
 */
#include "util/process/Subprocess.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <utility>

extern char** environ;

namespace tessaro::util {

namespace {

// Tells the waiting parent why the start failed; the pipe's end closes on a
// successful exec, which the parent reads as success.
[[noreturn]] void failStart(int reportFd)
{
    // errno is saved before write can change it. Only write and _exit are used because both are
    // async-signal-safe, and _exit skips the exit handlers and stdio buffers copied from the
    // parent.
    const int why = errno;
    [[maybe_unused]] const ssize_t written = ::write(reportFd, &why, sizeof why);
    ::_exit(127);
}

} // namespace

Subprocess::Subprocess(Subprocess&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)), output_(std::move(other.output_))
{
}

Subprocess& Subprocess::operator=(Subprocess&& other) noexcept
{
    if (this != &other) {
        // The current child is killed and reaped before the other's is taken over, so it is never
        // left unowned.
        kill();
        pid_ = std::exchange(other.pid_, -1);
        output_ = std::move(other.output_);
    }
    return *this;
}

Subprocess::~Subprocess()
{
    kill();
}

Subprocess Subprocess::startReadingOutput(const std::filesystem::path& program,
                                          const std::vector<std::string>& arguments)
{
    FileDescriptor::Pipe out = FileDescriptor::openPipe();
    if (!out.readEnd.valid())
        return {};

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    if (posix_spawn_file_actions_init(&actions) != 0)
        return {};
    if (posix_spawnattr_init(&attributes) != 0) {
        posix_spawn_file_actions_destroy(&actions);
        return {};
    }
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out.writeEnd.get(), STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclose(&actions, out.readEnd.get());
    posix_spawn_file_actions_addclose(&actions, out.writeEnd.get());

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
    // The arguments are copied because argv needs non-const char pointers. words and programText
    // must outlive the posix_spawn call.
    std::vector<std::string> words = arguments;
    std::vector<char*> argv;
    // Two extra slots hold the program name in front and the terminating null pointer.
    argv.reserve(words.size() + 2);
    argv.push_back(programText.data());
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int failed = posix_spawn(&pid, programText.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (failed != 0 || pid <= 0)
        return {};

    Subprocess child(pid);
    // Only the child writes: the pipe ends when it (and whatever inherited
    // its output) is done.
    out.writeEnd.reset();
    child.output_ = std::move(out.readEnd);
    return child;
}

bool Subprocess::startDetached(const std::filesystem::path& program, const std::filesystem::path& folder)
{
    std::string path = program.string();
    char* const arguments[] = {path.data(), nullptr};

    FileDescriptor::Pipe report = FileDescriptor::openPipe();
    if (!report.readEnd.valid())
        return false;
    // Between fork and exec only async-signal-safe calls: this process has
    // other threads, whose locks the child may have inherited held.
    const pid_t pid = ::fork();
    if (pid < 0)
        return false;
    if (pid == 0) {
        // The child drops the read end, so only the parent reads the report.
        report.readEnd.reset();
        ::setsid();
        const pid_t grandchild = ::fork();
        if (grandchild < 0)
            failStart(report.writeEnd.get());
        // The first child exits at once, so the grandchild is reparented away from this process
        // and never waits here as a zombie.
        if (grandchild > 0)
            ::_exit(0);
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        struct sigaction standard {};
        standard.sa_handler = SIG_DFL;
        ::sigaction(SIGPIPE, &standard, nullptr);
        if (::chdir(folder.c_str()) != 0)
            failStart(report.writeEnd.get());
        ::execv(path.c_str(), arguments);
        // execv returns only on failure.
        failStart(report.writeEnd.get());
    }
    report.writeEnd.reset();
    // The first child ends as soon as it has started the program's process.
    Subprocess(pid).wait();
    int why = 0;
    ssize_t got;
    // read is retried on EINTR. Zero bytes means the write end closed with no report, which is the
    // success case. Any errno value received, or a read error, gives false.
    do {
        got = ::read(report.readEnd.get(), &why, sizeof why);
    } while (got < 0 && errno == EINTR);
    return got == 0;
}

std::optional<int> Subprocess::waitUntil(std::chrono::steady_clock::time_point deadline)
{
    if (pid_ <= 0)
        return -1;
    for (;;) {
        int status = 0;
        // WNOHANG polls without blocking; done stays 0 while the child still runs.
        const pid_t done = ::waitpid(pid_, &status, WNOHANG);
        if (done == pid_) {
            pid_ = -1;
            return status;
        }
        // EINTR just polls again. Any other error, such as ECHILD when the child was already
        // reaped elsewhere, gives up ownership.
        if (done < 0 && errno != EINTR) {
            pid_ = -1;
            return -1;
        }
        // With the 10 ms sleep between polls, the return can lag the child's exit by about that
        // much.
        if (std::chrono::steady_clock::now() >= deadline)
            return std::nullopt;
        ::usleep(10'000);
    }
}

int Subprocess::wait()
{
    if (pid_ <= 0)
        return -1;
    int status = 0;
    pid_t done;
    // Blocks until the child ends, retrying across signals. pid_ is cleared whatever the outcome,
    // so the destructor never signals an id that may since have been reused.
    while ((done = ::waitpid(pid_, &status, 0)) < 0 && errno == EINTR) {
    }
    pid_ = -1;
    return done < 0 ? -1 : status;
}

void Subprocess::kill()
{
    if (pid_ <= 0)
        return;
    ::kill(pid_, SIGKILL);
    // Reaping right after SIGKILL leaves no zombie behind.
    wait();
}

} // namespace tessaro::util
