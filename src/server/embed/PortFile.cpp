/*
 * Writes and reads the text file through which a data directory's lock holder hands its loopback
 * port and access key to other processes. A write goes through a temporary file that is renamed
 * into place. A read checks each line and gives nothing, or an empty key, instead of throwing.
 */
#include "server/embed/PortFile.h"

#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>

namespace tessaro::server {

std::filesystem::path portFilePath(const std::filesystem::path& dataDirectory)
{
    return dataDirectory / "service.port";
}

bool writePortFile(const std::filesystem::path& dataDirectory, int port, const std::string& accessKey)
{
    const std::filesystem::path target = portFilePath(dataDirectory);
    // The temporary file sits beside the target, so the rename stays within one file system and
    // replaces the target in one step.
    std::string temporary = target.string() + ".XXXXXX";
    // mkstemp makes the file with mode 0600.
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0)
        return false;
    const std::string text = std::to_string(port) + "\n" + accessKey + "\n";
    // For port 8123 and key abc the text is "8123", a line break, "abc", a line break; fsync comes
    // before the rename so the new name never points at unwritten contents.
    const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size())
                      && ::fsync(fd) == 0;
    const bool closed = ::close(fd) == 0;
    if (!written || !closed || std::rename(temporary.c_str(), target.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

std::optional<PortFileContents> readPortFileContents(const std::filesystem::path& dataDirectory)
{
    std::ifstream in(portFilePath(dataDirectory));
    std::string line;
    if (!in || !std::getline(in, line))
        return std::nullopt;
    // Five digits at most keeps stoi from overflowing or throwing; "70000" passes here and is
    // refused by the range check below, as is "0".
    if (line.empty() || line.size() > 5 || line.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    PortFileContents contents;
    contents.port = std::stoi(line);
    if (contents.port < 1 || contents.port > 65535)
        return std::nullopt;
    // A missing, over-long or malformed key line leaves the key empty but still returns the port.
    if (std::getline(in, line) && line.size() <= 128
        && line.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789_") == std::string::npos)
        contents.accessKey = line;
    return contents;
}

std::optional<int> readPortFile(const std::filesystem::path& dataDirectory)
{
    const std::optional<PortFileContents> contents = readPortFileContents(dataDirectory);
    if (!contents)
        return std::nullopt;
    return contents->port;
}

void removePortFile(const std::filesystem::path& dataDirectory)
{
    std::error_code ignored;
    std::filesystem::remove(portFilePath(dataDirectory), ignored);
}

} // namespace tessaro::server
