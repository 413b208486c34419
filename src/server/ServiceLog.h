#pragma once

#include <mutex>
#include <ostream>
#include <string_view>

namespace tessaro::server {

/// The service's log: one line per event, "TIME LEVEL MESSAGE", the time in
/// UTC. A line break inside a message is written as a blank, so one event is
/// always one line. Callers never pass a push key or a password.
class ServiceLog {
public:
    /// Writes to `out`, which must outlive the log (standard error in the
    /// program).
    explicit ServiceLog(std::ostream& out) : out_(out) {}

    void info(std::string_view message) { write("info", message); }
    void warning(std::string_view message) { write("warning", message); }
    void error(std::string_view message) { write("error", message); }

private:
    void write(std::string_view level, std::string_view message);

    std::mutex mutex_;
    std::ostream& out_;
};

} // namespace tessaro::server
