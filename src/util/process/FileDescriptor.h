#pragma once

#include <filesystem>
#include <string_view>

namespace tessaro::util {

/// Owns one open file descriptor and closes it once: when the owner goes,
/// is reset, or is closed on purpose. Move-only.
class FileDescriptor {
public:
    /// The two ends of a pipe.
    struct Pipe;

    FileDescriptor() = default;
    explicit FileDescriptor(int fd) : fd_(fd) {}
    FileDescriptor(FileDescriptor&& other) noexcept : fd_(other.release()) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept;
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() { reset(); }

    /// A new pipe whose ends are closed on exec; both ends are invalid when
    /// it could not be made (errno tells why).
    static Pipe openPipe();

    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }

    /// Gives the descriptor up without closing it.
    int release();
    /// Closes the descriptor held (if any) and takes `fd`.
    void reset(int fd = -1);
    /// Closes now and tells whether the close succeeded: on some file systems
    /// a deferred write error shows only here. True when nothing was open.
    bool close();

private:
    int fd_ = -1;
};

struct FileDescriptor::Pipe {
    FileDescriptor readEnd;
    FileDescriptor writeEnd;
};

/// Writes all of `bytes` to `fd`, going on after interrupted and partial
/// writes; false on the first failure (errno tells why).
bool writeAll(int fd, std::string_view bytes);

/// Flushes a folder to the disk, so that a rename in it survives a crash. A
/// failure is not reported: the files themselves are whole either way.
void syncDirectory(const std::filesystem::path& dir);

} // namespace tessaro::util
