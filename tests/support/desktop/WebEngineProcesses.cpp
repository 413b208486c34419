/*
 * Counts this process's children whose name in /proc/PID/stat contains QtWebEngine.
 */
#include "support/desktop/WebEngineProcesses.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace tessaro::test {

int webEngineProcesses()
{
    int count = 0;
    const std::string parent = std::to_string(getpid());
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        std::ifstream stat(entry.path() / "stat");
        std::string pid, name, state, ppid;
        // Entries that are not processes, or that vanished, fail to read and are skipped; in the
        // stat line the second field is the command name and the fourth is the parent's id.
        if (!(stat >> pid >> name >> state >> ppid))
            continue;
        if (ppid == parent && name.find("QtWebEngine") != std::string::npos)
            ++count;
    }
    return count;
}

} // namespace tessaro::test
