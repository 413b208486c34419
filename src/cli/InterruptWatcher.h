#pragma once

#include <csignal>
#include <stop_token>
#include <thread>

namespace tessaro::cli {

/// Turns the first SIGINT (Ctrl+C) into a stop request that ordinary code can
/// wait on. The signal handler only writes one byte to a pipe, which is all a
/// handler may safely do; a watcher thread reads it and requests stop. The
/// handler is installed once (SA_RESETHAND), so a second Ctrl+C ends the
/// process at once should the stop itself hang.
///
/// One instance at a time per process; the previous handler is put back by
/// the destructor.
class InterruptWatcher {
public:
    InterruptWatcher();
    ~InterruptWatcher();
    InterruptWatcher(const InterruptWatcher&) = delete;
    InterruptWatcher& operator=(const InterruptWatcher&) = delete;

    /// False when the pipe or the handler could not be set up; SIGINT then
    /// keeps its previous meaning.
    bool ok() const { return ok_; }

    /// Set once SIGINT has arrived.
    std::stop_token interrupted() const { return source_.get_token(); }

private:
    void watch();

    int readFd_ = -1;
    int writeFd_ = -1;
    bool ok_ = false;
    struct sigaction previous_ {};
    std::stop_source source_;
    std::thread watcher_;
};

} // namespace tessaro::cli
