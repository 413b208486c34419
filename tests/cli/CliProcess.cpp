/*
 * Runs a program as a child process without a shell, with standard input from /dev/null and
 * standard output and error sent to two pipes. A reader thread polls both pipes and appends what
 * arrives to buffers under a mutex until both reach end of file. wait polls the child with waitpid
 * every 5 ms, kills it after the limit, joins the reader and copies the buffers out. The
 * destructor kills and reaps a child that was never waited for, then joins the reader.
 */
#include "CliProcess.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// The process environment; POSIX declares it but no standard header has to.
extern char** environ;

namespace tessaro::test {

namespace {

// Copies each inherited entry whose name is not in changes, then adds each change that has a
// value, so an empty value removes the variable. Example: {"TESSARO_SETTINGS": ""} drops any
// inherited TESSARO_SETTINGS and adds nothing.
std::vector<std::string> childEnvironment(const std::map<std::string, std::string>& changes)
{
    std::vector<std::string> entries;
    for (char** entry = environ; *entry; ++entry) {
        const std::string text = *entry;
        // An entry with no '=' makes find return npos, so the whole entry is taken as its name.
        const std::string name = text.substr(0, text.find('='));
        if (!changes.count(name))
            entries.push_back(text);
    }
    for (const auto& [name, value] : changes)
        if (!value.empty())
            entries.push_back(name + "=" + value);
    return entries;
}

// The char* arrays that posix_spawn wants, ending in the null it requires; they point into texts,
// which must outlive the spawn call.
std::vector<char*> pointers(std::vector<std::string>& texts)
{
    std::vector<char*> list;
    for (std::string& text : texts)
        list.push_back(text.data());
    list.push_back(nullptr);
    return list;
}

} // namespace

CliProcess::CliProcess(const std::string& program, const std::vector<std::string>& args,
                       const std::map<std::string, std::string>& env)
{
    int outPipe[2];
    int errPipe[2];
    // O_CLOEXEC keeps these ends out of the child; dup2 onto 1 and 2 gives the child its own
    // copies without that flag.
    if (::pipe2(outPipe, O_CLOEXEC) != 0)
        return;
    if (::pipe2(errPipe, O_CLOEXEC) != 0) {
        ::close(outPipe[0]);
        ::close(outPipe[1]);
        return;
    }

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // With input from /dev/null, a child that reads standard input gets end of file at once
    // instead of waiting on the test's terminal.
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, errPipe[1], STDERR_FILENO);

    // The child starts with SIGINT at its default and nothing blocked, even
    // when the test runs in the background of a shell that ignores SIGINT.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGINT);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    std::vector<std::string> argvTexts{program};
    argvTexts.insert(argvTexts.end(), args.begin(), args.end());
    std::vector<std::string> envTexts = childEnvironment(env);
    std::vector<char*> argv = pointers(argvTexts);
    std::vector<char*> envp = pointers(envTexts);
    pid_t pid = -1;
    // pid_ is set only when the spawn succeeds; otherwise it stays -1 and started() reports false.
    if (posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), envp.data()) == 0)
        pid_ = pid;
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);

    ::close(outPipe[1]);
    ::close(errPipe[1]);
    if (pid_ <= 0) {
        ::close(outPipe[0]);
        ::close(errPipe[0]);
        return;
    }
    // The reader thread owns the read ends from here on and closes them itself.
    reader_ = std::thread([this, outFd = outPipe[0], errFd = errPipe[0]] { drain(outFd, errFd); });
}

CliProcess::~CliProcess()
{
    // The child is killed and reaped before the join, because the reader only ends once the
    // child's pipe ends close.
    if (pid_ > 0 && !waited_) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    if (reader_.joinable())
        reader_.join();
}

void CliProcess::sendSignal(int signal) const
{
    // Does nothing for a child that never started.
    if (pid_ > 0)
        ::kill(pid_, signal);
}

void CliProcess::drain(int outFd, int errFd)
{
    pollfd fds[2] = {{outFd, POLLIN, 0}, {errFd, POLLIN, 0}};
    int open = 2;
    // Loops until both pipes have closed; poll skips an entry whose fd is negative, so a closed
    // pipe drops out.
    while (open > 0) {
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            // Any poll error other than an interrupt stops the reading; the fds still open are
            // closed after the loop.
            break;
        }
        for (pollfd& fd : fds) {
            if (fd.fd < 0 || fd.revents == 0)
                continue;
            char buffer[65536];
            const ssize_t got = ::read(fd.fd, buffer, sizeof buffer);
            if (got < 0 && errno == EINTR)
                continue;
            // 0 is end of file; a failed read other than EINTR also retires that pipe.
            if (got <= 0) {
                ::close(fd.fd);
                fd.fd = -1;
                --open;
                continue;
            }
            // The lock is needed because wait copies the buffers from another thread.
            std::lock_guard lock(mutex_);
            (fd.fd == outFd ? out_ : err_).append(buffer, static_cast<std::size_t>(got));
        }
    }
    for (const pollfd& fd : fds)
        if (fd.fd >= 0)
            ::close(fd.fd);
}

// A second call, or a call on a child that never started, returns the default result: exitCode -1
// and empty output.
CliResult CliProcess::wait(std::chrono::seconds limit)
{
    CliResult result;
    if (pid_ <= 0 || waited_)
        return result;
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        const pid_t done = ::waitpid(pid_, &status, WNOHANG);
        if (done == pid_)
            break;
        if (done < 0 && errno != EINTR) {
            status = -1;
            break;
        }
        // Past the deadline the child is killed and reaped so it never lingers, and status -1
        // marks the run as not normal.
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
            status = -1;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Marks the child as reaped so the destructor does not kill it again.
    waited_ = true;
    // The pipes close when the child ends; the reader then finishes.
    if (reader_.joinable())
        reader_.join();
    // Only a normal exit sets exitCode; a child ended by a signal, such as SIGKILL on timeout,
    // keeps -1.
    if (status != -1 && WIFEXITED(status))
        result.exitCode = WEXITSTATUS(status);
    std::lock_guard lock(mutex_);
    result.out = out_;
    result.err = err_;
    return result;
}

CliResult runCli(const std::string& program, const std::vector<std::string>& args,
                 const std::map<std::string, std::string>& env)
{
    CliProcess process(program, args, env);
    return process.wait();
}

} // namespace tessaro::test
