// The owners of descriptors and child processes, with /bin/sh as the child.
#include "util/process/FileDescriptor.h"
#include "util/process/Subprocess.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <optional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace tessaro::util::subprocess_test {
namespace {

using namespace std::chrono_literals;

// F_GETFD returns -1 when fd names no open descriptor, so the test can see whether an owner has
// closed it.
bool isOpen(int fd)
{
    return ::fcntl(fd, F_GETFD) != -1;
}

// Everything the child writes until it closes its output.
std::string readAll(FileDescriptor& fd)
{
    std::string text;
    char buffer[256];
    for (;;) {
        const ssize_t got = ::read(fd.get(), buffer, sizeof buffer);
        // A read interrupted by a signal is retried, so the text is not cut short.
        if (got < 0 && errno == EINTR)
            continue;
        // Zero means end of file once the child has closed its output; an error ends the loop too,
        // returning what was read so far.
        if (got <= 0)
            return text;
        text.append(buffer, static_cast<std::size_t>(got));
    }
}

Subprocess shell(const std::string& script, std::vector<std::string> arguments = {})
{
    // "-c script sh" goes before the arguments, so sh runs the script with "sh" as $0 and the
    // given arguments as $1, $2 and so on, each passed as its own argv entry.
    arguments.insert(arguments.begin(), {"-c", script, "sh"});
    return Subprocess::startReadingOutput("/bin/sh", arguments);
}

TEST(FileDescriptor, ClosesWhatItOwnsOnceAndHandsItOnWhenMoved)
{
    FileDescriptor::Pipe pipe = FileDescriptor::openPipe();
    ASSERT_TRUE(pipe.readEnd.valid());
    ASSERT_TRUE(pipe.writeEnd.valid());
    const int readFd = pipe.readEnd.get();
    const int writeFd = pipe.writeEnd.get();
    // Both ends are expected to be close-on-exec, so a child started later does not inherit them.
    EXPECT_TRUE(::fcntl(readFd, F_GETFD) & FD_CLOEXEC);
    {
        FileDescriptor moved = std::move(pipe.readEnd);
        EXPECT_FALSE(pipe.readEnd.valid());
        EXPECT_EQ(moved.get(), readFd);
        EXPECT_TRUE(isOpen(readFd));
    }
    // Only the moved-to owner closes the descriptor, at the end of its scope.
    EXPECT_FALSE(isOpen(readFd));

    FileDescriptor other;
    other = std::move(pipe.writeEnd);
    EXPECT_TRUE(other.close());
    EXPECT_FALSE(isOpen(writeFd));
    // Closing an owner that holds nothing still reports success.
    EXPECT_TRUE(other.close()); // nothing left to close
}

TEST(Subprocess, PassesArgumentsWholeAndGivesOutputAndStatus)
{
    // The second argument holds "$", ";" and "*", so if it arrives unchanged the shell made no
    // expansion; "exit 3" gives a known status.
    Subprocess child = shell("printf '%s|%s\\n' \"$1\" \"$2\"; exit 3", {"two words", "$HOME;*"});
    ASSERT_TRUE(child.running());
    EXPECT_EQ(readAll(child.output()), "two words|$HOME;*\n");
    // waitUntil returns the raw wait status, or nothing if the deadline passes first.
    const std::optional<int> status = child.waitUntil(std::chrono::steady_clock::now() + 10s);
    ASSERT_TRUE(status);
    ASSERT_TRUE(WIFEXITED(*status));
    EXPECT_EQ(WEXITSTATUS(*status), 3);
    EXPECT_FALSE(child.running());
}

TEST(Subprocess, AProgramThatCannotStartIsNotRunning)
{
    // A program that cannot be started gives an object that reports it is not running.
    EXPECT_FALSE(Subprocess::startReadingOutput("/nonexistent/program", {}).running());
}

TEST(Subprocess, OutlivingTheDeadlineLeavesTheChildToBeKilled)
{
    Subprocess child = shell("exec sleep 30");
    // 50 ms is far shorter than the 30 s sleep, so the wait must time out.
    EXPECT_FALSE(child.waitUntil(std::chrono::steady_clock::now() + 50ms));
    EXPECT_TRUE(child.running());
    child.kill();
    EXPECT_FALSE(child.running());
}

TEST(Subprocess, AnOwnerThatGoesEndsAndReapsItsChild)
{
    pid_t pid = 0;
    {
        // exec makes sleep replace the shell, so the echoed pid belongs to the process that keeps
        // running.
        Subprocess child = shell("echo $$; exec sleep 30");
        FileDescriptor& out = child.output();
        std::string line;
        char c;
        // Reading one byte at a time stops at the newline and consumes nothing after it.
        while (::read(out.get(), &c, 1) == 1 && c != '\n')
            line += c;
        pid = static_cast<pid_t>(std::stol(line));
        Subprocess owner = std::move(child);
        EXPECT_FALSE(child.running());
        // Signal 0 only checks that the process exists.
        EXPECT_EQ(::kill(pid, 0), 0);
    }
    // Killed and waited for: not even a zombie is left.
    EXPECT_EQ(::kill(pid, 0), -1);
    // A zombie would still accept signal 0, so ESRCH shows the child was both killed and reaped.
    EXPECT_EQ(errno, ESRCH);
}

} // namespace
} // namespace tessaro::util::subprocess_test
