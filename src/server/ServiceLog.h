#pragma once

#include <mutex>
#include <ostream>
#include <string_view>

namespace tessaro::server {

/// The service's log: one line per event, "TIME LEVEL MESSAGE", the time in
/// UTC. Control bytes inside a message (line breaks, escape sequences) are
/// written as "\xNN", so one event is always one line and text from a client
/// or a site can neither forge a line nor drive the reader's terminal.
/// Under systemd's journal each line starts with its syslog priority ("<3>"
/// error, "<4>" warning, "<6>" info). Callers never pass a push key or a
/// password.
class ServiceLog {
public:
    /// Writes to `out`, which must outlive the log (standard error in the
    /// program), with priority prefixes when `journalPriorities`.
    explicit ServiceLog(std::ostream& out, bool journalPriorities = false)
        : out_(out), journalPriorities_(journalPriorities)
    {
    }

    void info(std::string_view message) { write(6, "info", message); }
    void warning(std::string_view message) { write(4, "warning", message); }
    void error(std::string_view message) { write(3, "error", message); }

    /// Whether standard error is the journal's stream, as systemd says in
    /// JOURNAL_STREAM ("DEVICE:INODE" of the stream it connected).
    static bool standardErrorIsJournal();

private:
    void write(int priority, std::string_view level, std::string_view message);

    std::mutex mutex_;
    std::ostream& out_;
    bool journalPriorities_;
};

} // namespace tessaro::server
