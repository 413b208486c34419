/*
 * Takes and tests role locks with flock on a file named after the role inside the data directory.
 * Both calls open that file and create it with mode 0600 when it is missing. tryTake keeps the
 * descriptor inside the returned lock, so the lock lasts exactly as long as that object.
 */
#include "platform/DataDirectoryLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <utility>

namespace tessaro::platform {

namespace {

util::FileDescriptor openLockFile(const std::filesystem::path& dataDir, std::string_view role)
{
    const std::filesystem::path file = dataDir / std::string(role);
    return util::FileDescriptor(::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
}

} // namespace

std::optional<DataDirectoryLock> DataDirectoryLock::tryTake(const std::filesystem::path& dataDir,
                                                            std::string_view role)
{
    util::FileDescriptor fd = openLockFile(dataDir, role);
    // LOCK_NB makes a lock that is already held fail at once instead of waiting. A failed open and
    // a refused lock both give no lock.
    if (!fd.valid() || ::flock(fd.get(), LOCK_EX | LOCK_NB) != 0)
        return std::nullopt;
    return DataDirectoryLock(std::move(fd));
}

bool DataDirectoryLock::heldElsewhere(const std::filesystem::path& dataDir, std::string_view role)
{
    // A lock this process could take is held by no one else; it goes again
    // at once.
    util::FileDescriptor fd = openLockFile(dataDir, role);
    if (!fd.valid())
        return false;
    if (::flock(fd.get(), LOCK_SH | LOCK_NB) != 0)
        return true;
    ::flock(fd.get(), LOCK_UN);
    return false;
}

} // namespace tessaro::platform
