#include "service/ProgramStarter.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <string>
#include <sys/wait.h>
#include <system_error>
#include <unistd.h>

namespace tessaro::service {

namespace {

// Tells the waiting parent why the start failed; the pipe's end closes on a
// successful exec, which the parent reads as success.
[[noreturn]] void failStart(int reportFd)
{
    const int why = errno;
    [[maybe_unused]] const ssize_t written = ::write(reportFd, &why, sizeof why);
    ::_exit(127);
}

} // namespace

bool makeExecutable(const std::filesystem::path& program)
{
    std::error_code error;
    std::filesystem::permissions(program, std::filesystem::perms::owner_exec, std::filesystem::perm_options::add,
                                 error);
    return !error;
}

bool startProgramDetached(const std::filesystem::path& program)
{
    std::string path = program.string();
    const std::filesystem::path folder = program.has_parent_path() ? program.parent_path() : ".";
    char* const arguments[] = {path.data(), nullptr};

    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0)
        return false;
    // Between fork and exec only async-signal-safe calls: this process has
    // other threads, whose locks the child may have inherited held.
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(report[0]);
        ::close(report[1]);
        return false;
    }
    if (child == 0) {
        ::close(report[0]);
        ::setsid();
        const pid_t grandchild = ::fork();
        if (grandchild < 0)
            failStart(report[1]);
        if (grandchild > 0)
            ::_exit(0);
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        struct sigaction standard {};
        standard.sa_handler = SIG_DFL;
        ::sigaction(SIGPIPE, &standard, nullptr);
        if (::chdir(folder.c_str()) != 0)
            failStart(report[1]);
        ::execv(path.c_str(), arguments);
        failStart(report[1]);
    }
    ::close(report[1]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    int why = 0;
    ssize_t got;
    do {
        got = ::read(report[0], &why, sizeof why);
    } while (got < 0 && errno == EINTR);
    ::close(report[0]);
    return got == 0;
}

} // namespace tessaro::service
