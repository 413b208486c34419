/*
 * Writes a file through a temporary one beside it and a rename, and clears away temporaries left
 * by interrupted saves. Both sides depend on one naming pattern, ".<name>.<16 hex digits>.tmp":
 * createTemporary makes it and removeStaleTemporaries recognizes it, so a change to one needs the
 * same change in the other.
 */
#include "platform/AtomicFile.h"

#include "util/process/FileDescriptor.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace tessaro::platform {

namespace {

using util::FileDescriptor;
using util::syncDirectory;
using util::writeAll;

// Opens a new file beside the target under a name no other file has.
FileDescriptor createTemporary(const std::filesystem::path& target, std::filesystem::path& tempPath, unsigned mode)
{
    std::random_device seed;
    std::mt19937_64 random(seed());
    // Each call seeds afresh, so two processes saving the same file rarely draw the same suffix;
    // O_EXCL settles any clash.
    for (int attempt = 0; attempt < 100; ++attempt) {
        char suffix[24];
        std::snprintf(suffix, sizeof suffix, ".%016llx.tmp", static_cast<unsigned long long>(random()));
        tempPath = target;
        // For "/d/a.json" and a draw of 255 this gives "/d/.a.json.00000000000000ff.tmp".
        tempPath.replace_filename("." + target.filename().string() + suffix);
        int fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, static_cast<mode_t>(mode));
        if (fd >= 0)
            return FileDescriptor(fd);
        // Only a name clash earns another attempt; any other error, or 100 clashes, ends the
        // search with errno left set for the caller.
        if (errno != EEXIST)
            break;
    }
    tempPath.clear();
    return FileDescriptor();
}

} // namespace

bool writeFileAtomically(const std::filesystem::path& target, std::string_view bytes, unsigned mode)
{
    if (target.empty() || !target.has_filename())
        return false;
    std::filesystem::path tempPath;
    FileDescriptor fd = createTemporary(target, tempPath, mode);
    if (!fd.valid())
        return false;

    bool ok = writeAll(fd.get(), bytes);
    struct stat old {};
    if (ok && ::stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode))
        ok = ::fchmod(fd.get(), old.st_mode & 07777) == 0;
    // Flushed before the rename, so the name never points at data that is not yet on disk.
    ok = ok && ::fsync(fd.get()) == 0;
    // close runs even after an earlier failure, and its own failure counts.
    ok = fd.close() && ok;
    ok = ok && ::rename(tempPath.c_str(), target.c_str()) == 0;
    if (!ok) {
        // unlink may change errno; the caller must see the first failure's.
        const int why = errno;
        ::unlink(tempPath.c_str());
        errno = why;
        return false;
    }
    // Makes the rename itself durable; its result is ignored because the new file is already in
    // place.
    syncDirectory(target.parent_path());
    return true;
}

void removeStaleTemporaries(const std::filesystem::path& target)
{
    if (target.empty() || !target.has_filename())
        return;
    // ".<name>.<16 hex digits>.tmp", as createTemporary names them.
    const std::string prefix = "." + target.filename().string() + ".";
    const std::filesystem::path dir = target.parent_path().empty() ? "." : target.parent_path();
    const auto isTemporary = [&prefix](const std::string& name) {
        // For target "a.json" the prefix ".a.json." has 8 characters, so only 28-character names
        // qualify.
        if (name.size() != prefix.size() + 16 + 4 || !name.starts_with(prefix) || !name.ends_with(".tmp"))
            return false;
        return std::all_of(name.begin() + static_cast<std::ptrdiff_t>(prefix.size()), name.end() - 4,
                           [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; });
    };
    const auto limit = std::filesystem::file_time_type::clock::now() - std::chrono::minutes(1);
    std::error_code ec;
    for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code entryError;
        if (!it->is_regular_file(entryError) || !isTemporary(it->path().filename().string()))
            continue;
        // A file whose time cannot be read is kept, and a failed removal is ignored.
        if (it->last_write_time(entryError) < limit && !entryError)
            std::filesystem::remove(it->path(), entryError);
    }
}

} // namespace tessaro::platform
