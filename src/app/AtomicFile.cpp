#include "app/AtomicFile.h"

#include "util/process/FileDescriptor.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace tessaro::app {

namespace {

using util::FileDescriptor;

bool writeAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

// Opens a new file beside the target under a name no other file has.
FileDescriptor createTemporary(const std::filesystem::path& target, std::filesystem::path& tempPath)
{
    std::random_device seed;
    std::mt19937_64 random(seed());
    for (int attempt = 0; attempt < 100; ++attempt) {
        char suffix[24];
        std::snprintf(suffix, sizeof suffix, ".%016llx.tmp",
                      static_cast<unsigned long long>(random()));
        tempPath = target;
        tempPath.replace_filename("." + target.filename().string() + suffix);
        // Mode 0666 lets the umask decide, as for any file the program makes.
        int fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0)
            return FileDescriptor(fd);
        if (errno != EEXIST)
            break;
    }
    tempPath.clear();
    return FileDescriptor();
}

// Makes the rename itself durable; a failure here no longer endangers the
// file, so it is not reported.
void syncDirectory(const std::filesystem::path& dir)
{
    FileDescriptor fd(::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.valid())
        ::fsync(fd.get());
}

} // namespace

bool writeFileAtomically(const std::filesystem::path& target, std::string_view bytes)
{
    if (target.empty() || !target.has_filename())
        return false;
    std::filesystem::path tempPath;
    FileDescriptor fd = createTemporary(target, tempPath);
    if (!fd.valid())
        return false;

    bool ok = writeAll(fd.get(), bytes);
    struct stat old {};
    if (ok && ::stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode))
        ok = ::fchmod(fd.get(), old.st_mode & 07777) == 0;
    ok = ok && ::fsync(fd.get()) == 0;
    ok = fd.close() && ok;
    ok = ok && ::rename(tempPath.c_str(), target.c_str()) == 0;
    if (!ok) {
        const int why = errno;
        ::unlink(tempPath.c_str());
        errno = why;
        return false;
    }
    syncDirectory(target.parent_path());
    return true;
}

} // namespace tessaro::app
