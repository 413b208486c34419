/*
 * Starts a program as a child process for tests through posix_spawn. Stdin comes from a file or
 * /dev/null, and stdout and stderr are either written to a file or captured through two pipes.
 * When capturing, a reader thread drains both pipes into out_ and err_ under mutex_ until the
 * child closes them. reap, called from hasEnded, wait, stop and the destructor, collects the exit
 * status once and sets ended_. wait enforces a time limit and joins the reader before reporting,
 * and the destructor kills and reaps any child still running.
 */
#include "support/ChildProcess.h"

#include "support/FileBytes.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace tessaro::test {

namespace {

// Copies the parent's environment except for names listed in changes, then appends each change
// that has a non-empty value. An empty value therefore removes that variable from the child's
// environment.
std::vector<std::string> childEnvironment(const std::map<std::string, std::string>& changes)
{
    std::vector<std::string> entries;
    for (char** entry = environ; *entry; ++entry) {
        const std::string text = *entry;
        // An entry without '=' makes its whole text the name.
        const std::string name = text.substr(0, text.find('='));
        if (!changes.count(name))
            entries.push_back(text);
    }
    for (const auto& [name, value] : changes)
        if (!value.empty())
            entries.push_back(name + "=" + value);
    return entries;
}

// Builds the null-terminated char* array that posix_spawn expects. The pointers refer into texts,
// which must stay alive and unresized until the spawn call returns.
std::vector<char*> pointers(std::vector<std::string>& texts)
{
    std::vector<char*> list;
    for (std::string& text : texts)
        list.push_back(text.data());
    list.push_back(nullptr);
    return list;
}

void closeBoth(const int (&fds)[2])
{
    ::close(fds[0]);
    ::close(fds[1]);
}

} // namespace

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& args,
                           const std::map<std::string, std::string>& env, const std::filesystem::path& outputFile,
                           const std::filesystem::path& inputFile)
    : outputFile_(outputFile)
{
    // An empty output path means output is captured through pipes.
    const bool capture = outputFile.empty();
    int outPipe[2] = {-1, -1};
    int errPipe[2] = {-1, -1};
    if (capture) {
        // With O_CLOEXEC, only the dup2 copies made for stdout and stderr survive into the child.
        // If either pipe cannot be made, the constructor returns before spawning, so no child
        // runs.
        if (::pipe2(outPipe, O_CLOEXEC) != 0)
            return;
        if (::pipe2(errPipe, O_CLOEXEC) != 0) {
            closeBoth(outPipe);
            return;
        }
    }

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Stdin comes from the given file or, when none is given, from /dev/null, so the child reads
    // end of file instead of the test's terminal.
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, inputFile.empty() ? "/dev/null" : inputFile.c_str(),
                                     O_RDONLY, 0);
    if (capture) {
        posix_spawn_file_actions_adddup2(&actions, outPipe[1], STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, errPipe[1], STDERR_FILENO);
    } else {
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        // Stderr is a duplicate of the same file, so both streams interleave in it in the order
        // written.
        posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    }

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

    // argv[0] is the program path itself.
    std::vector<std::string> argvTexts{program};
    argvTexts.insert(argvTexts.end(), args.begin(), args.end());
    std::vector<std::string> envTexts = childEnvironment(env);
    std::vector<char*> argv = pointers(argvTexts);
    std::vector<char*> envp = pointers(envTexts);
    pid_t pid = -1;
    // A failed spawn leaves pid_ unset here, and the methods that check pid_ then treat the object
    // as having no child.
    if (posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), envp.data()) == 0)
        pid_ = pid;
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);

    // With output going to a file there are no pipes to close or drain. Otherwise the parent
    // closes its write ends, so that the reader sees end of file once the child, the only writer
    // left, exits.
    if (!capture)
        return;
    ::close(outPipe[1]);
    ::close(errPipe[1]);
    // After a failed spawn the read ends are closed too, and no reader thread starts.
    if (pid_ <= 0) {
        ::close(outPipe[0]);
        ::close(errPipe[0]);
        return;
    }
    // The reader thread owns both read ends and closes them when it finishes.
    reader_ = std::thread([this, outFd = outPipe[0], errFd = errPipe[0]] { drain(outFd, errFd); });
}

ChildProcess::~ChildProcess()
{
    // A child still running is killed and waited for, so no zombie is left behind. Its pipes then
    // close, and the reader can be joined.
    if (pid_ > 0 && !ended_) {
        ::kill(pid_, SIGKILL);
        reap(0);
    }
    if (reader_.joinable())
        reader_.join();
}

void ChildProcess::sendSignal(int signal) const
{
    if (pid_ > 0 && !ended_)
        ::kill(pid_, signal);
}

// Collects the child's status at most once. It returns true when the child has ended or there is
// none, and false when WNOHANG finds it still running. An interrupted wait is retried.
bool ChildProcess::reap(int options)
{
    if (pid_ <= 0 || ended_)
        return true;
    for (;;) {
        int status = 0;
        const pid_t done = ::waitpid(pid_, &status, options);
        if (done < 0 && errno == EINTR)
            continue;
        if (done == 0)
            return false;
        ended_ = true;
        // A waitpid error other than EINTR also counts as ended, with status -1, so callers stop
        // waiting.
        status_ = done == pid_ ? status : -1;
        return true;
    }
}

bool ChildProcess::hasEnded()
{
    return reap(WNOHANG);
}

// Reads both pipes until each reaches end of file or fails. Data is appended under mutex_, so
// output() can read while the child is still running.
void ChildProcess::drain(int outFd, int errFd)
{
    pollfd fds[2] = {{outFd, POLLIN, 0}, {errFd, POLLIN, 0}};
    int open = 2;
    while (open > 0) {
        // Blocks with no timeout; the loop ends only when both pipes are done or poll itself
        // fails.
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        for (pollfd& fd : fds) {
            if (fd.fd < 0 || fd.revents == 0)
                continue;
            char buffer[65536];
            const ssize_t got = ::read(fd.fd, buffer, sizeof buffer);
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0) {
                ::close(fd.fd);
                // poll ignores a negative fd, which is how a finished pipe drops out of the set.
                fd.fd = -1;
                --open;
                continue;
            }
            std::lock_guard lock(mutex_);
            (fd.fd == outFd ? out_ : err_).append(buffer, static_cast<std::size_t>(got));
        }
    }
    // Closes any pipe left open after a poll failure.
    for (const pollfd& fd : fds)
        if (fd.fd >= 0)
            ::close(fd.fd);
}

// Polls every 5 ms until the child ends or the limit passes. On timeout it kills the child and
// reports no exit code. The reader is joined before copying, so the result holds everything the
// child wrote. With output going to a file, out and err stay empty.
ChildResult ChildProcess::wait(std::chrono::milliseconds limit)
{
    ChildResult result;
    if (pid_ <= 0)
        return result;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!reap(WNOHANG)) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid_, SIGKILL);
            reap(0);
            status_ = -1;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // The pipes close when the child ends; the reader then finishes.
    if (reader_.joinable())
        reader_.join();
    // Only a normal exit sets exitCode. A child ended by a signal, killed for timing out, or lost
    // to a waitpid error leaves the ChildResult default.
    if (status_ != -1 && WIFEXITED(status_))
        result.exitCode = WEXITSTATUS(status_);
    std::lock_guard lock(mutex_);
    result.out = out_;
    result.err = err_;
    return result;
}

// Asks the child to end with SIGTERM, polling every 10 ms, and sends SIGKILL if it is still
// running once grace has passed.
void ChildProcess::stop(std::chrono::milliseconds grace)
{
    if (pid_ <= 0 || ended_)
        return;
    ::kill(pid_, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + grace;
    while (!reap(WNOHANG)) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid_, SIGKILL);
            reap(0);
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// With an output file, that file's contents are returned. Otherwise stdout and stderr are joined
// with stdout first, not interleaved as they were written.
std::string ChildProcess::output() const
{
    if (!outputFile_.empty())
        return readBytes(outputFile_);
    std::lock_guard lock(mutex_);
    return out_ + err_;
}

// Runs a program to completion with captured output, using the default limit of wait().
ChildResult runChild(const std::string& program, const std::vector<std::string>& args,
                     const std::map<std::string, std::string>& env, const std::filesystem::path& inputFile)
{
    ChildProcess process(program, args, env, {}, inputFile);
    return process.wait();
}

} // namespace tessaro::test
