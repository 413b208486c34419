/*
 * Connects SIGINT to a stop_source through a self-pipe. The handler writes one byte, and a thread
 * reading the pipe requests stop. The destructor puts back the previous handler, wakes the thread
 * with a quit byte and joins it before closing the pipe.
 */
#include "cli/InterruptWatcher.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace tessaro::cli {

namespace {

constexpr char InterruptByte = 'I';
constexpr char QuitByte = 'Q';

// The pipe the handler writes to; -1 while no watcher is installed.
std::atomic<int> signalPipe{-1};
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler needs a lock-free atomic");

extern "C" void onInterrupt(int)
{
    // errno is saved and restored so the interrupted code never sees an errno changed by the
    // write.
    const int savedErrno = errno;
    const int fd = signalPipe.load();
    if (fd >= 0) {
        const char byte = InterruptByte;
        // Nothing to do about a failed write inside a handler.
        [[maybe_unused]] const ssize_t written = ::write(fd, &byte, 1);
    }
    errno = savedErrno;
}

} // namespace

InterruptWatcher::InterruptWatcher()
{
    int fds[2];
    // On failure ok_ stays false and neither a handler nor a thread exists, so the destructor only
    // clears the pipe.
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return;
    readFd_ = fds[0];
    writeFd_ = fds[1];
    signalPipe.store(writeFd_);

    struct sigaction action {};
    action.sa_handler = &onInterrupt;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND | SA_RESTART;
    // If the handler cannot be installed, the handler's pipe is cleared, while both ends stay open
    // until the destructor closes them.
    if (::sigaction(SIGINT, &action, &previous_) != 0) {
        signalPipe.store(-1);
        return;
    }
    ok_ = true;
    watcher_ = std::thread([this] { watch(); });
}

InterruptWatcher::~InterruptWatcher()
{
    if (ok_) {
        ::sigaction(SIGINT, &previous_, nullptr);
        // Cleared only after the old handler is back, so a handler still running finds no pipe
        // instead of a closed one.
        signalPipe.store(-1);
        const char byte = QuitByte;
        // The write is retried on EINTR because without the quit byte the join below would wait
        // forever.
        while (::write(writeFd_, &byte, 1) < 0 && errno == EINTR) {
        }
        watcher_.join();
    }
    signalPipe.store(-1);
    if (readFd_ >= 0)
        ::close(readFd_);
    if (writeFd_ >= 0)
        ::close(writeFd_);
}

void InterruptWatcher::watch()
{
    for (;;) {
        char byte = 0;
        const ssize_t got = ::read(readFd_, &byte, 1);
        if (got < 0 && errno == EINTR)
            continue;
        // End of file, a read error or the quit byte ends the thread. Any other byte requests
        // stop, and a repeated request changes nothing.
        if (got <= 0 || byte == QuitByte)
            return;
        source_.request_stop();
    }
}

} // namespace tessaro::cli
