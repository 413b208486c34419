/*
 * Formats and writes one log line per event: a UTC timestamp, the level and the message with
 * control bytes escaped, optionally prefixed with a syslog priority. It also detects whether
 * standard error goes to systemd's journal, so the caller can choose that prefix.
 */
#include "server/ServiceLog.h"

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace tessaro::server {

void ServiceLog::write(int priority, std::string_view level, std::string_view message)
{
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm utc{};
    gmtime_r(&now, &utc);
    char stamp[32];
    // The fixed-width stamp "YYYY-MM-DDTHH:MM:SSZ" is 20 characters, well within the 32-byte
    // buffer.
    const std::size_t length = std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", &utc);

    std::string line;
    if (journalPriorities_)
        line.append("<").append(std::to_string(priority)).append(">");
    line.append(stamp, length);
    line.append(" ").append(level).append(" ");
    constexpr char Hex[] = "0123456789abcdef";
    for (const char c : message) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f) {
            line.append("\\x");
            line += Hex[byte >> 4];
            line += Hex[byte & 0xf];
        } else {
            line += c;
        }
    }
    line += '\n';
    // Formatting happens outside the lock, and only the write and flush are serialised, so lines
    // from several threads never interleave.
    std::lock_guard lock(mutex_);
    out_ << line << std::flush;
}

bool ServiceLog::standardErrorIsJournal()
{
    const char* stream = std::getenv("JOURNAL_STREAM");
    if (!stream || !*stream)
        return false;
    struct stat info {};
    if (::fstat(STDERR_FILENO, &info) != 0)
        return false;
    const std::string expected =
        std::to_string(static_cast<unsigned long long>(info.st_dev)) + ":" + std::to_string(info.st_ino);
    return expected == stream;
}

} // namespace tessaro::server
