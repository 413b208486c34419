#include "notify/AlertSound.h"

#include "platform/AtomicFile.h"

#include <string>
#include <system_error>

namespace tessaro::notify {

std::filesystem::path alertSoundPath(const std::filesystem::path& dataDirectory)
{
    // Paths on Linux are bytes; the name's UTF-8 bytes are the file name.
    return dataDirectory / std::string(AlertSoundFileName);
}

bool ensureAlertSound(const std::filesystem::path& path)
{
    std::error_code error;
    if (std::filesystem::exists(path, error))
        return true;
    return platform::writeFileAtomically(path, builtInAlertSound());
}

} // namespace tessaro::notify
