/*
 * Implements ownership transfer and closing for the descriptor owner, plus helpers for full writes
 * and folder syncs. release hands the number out and leaves the owner empty. Moves and the
 * destructor go through release and reset.
 */
#include "util/process/FileDescriptor.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace tessaro::util {

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept
{
    if (this != &other)
        reset(other.release());
    return *this;
}

FileDescriptor::Pipe FileDescriptor::openPipe()
{
    int ends[2] = {-1, -1};
    // pipe2 sets close-on-exec together with creation, so a fork and exec in another thread cannot
    // inherit the ends.
    if (::pipe2(ends, O_CLOEXEC) != 0)
        return {};
    return {FileDescriptor(ends[0]), FileDescriptor(ends[1])};
}

int FileDescriptor::release()
{
    const int fd = fd_;
    fd_ = -1;
    return fd;
}

void FileDescriptor::reset(int fd)
{
    // Resetting to the number already held must not close it, or the owner would keep a closed
    // descriptor.
    if (fd_ >= 0 && fd_ != fd)
        ::close(fd_);
    fd_ = fd;
}

bool FileDescriptor::close()
{
    const int fd = release();
    return fd < 0 || ::close(fd) == 0;
}

bool writeAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        // A partial write returns fewer bytes than asked; dropping those from the front retries
        // only the rest.
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

void syncDirectory(const std::filesystem::path& dir)
{
    // An empty path stands for the current folder.
    const FileDescriptor fd(::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.valid())
        ::fsync(fd.get());
}

} // namespace tessaro::util
