#pragma once

#include <filesystem>
#include <string>

namespace tessaro::platform {

/// What the choice of the data directory depends on, so that the rule can be
/// tried without changing the process's environment or its executable.
struct DataDirectoryInputs {
    std::string tessaroHome;             ///< $TESSARO_HOME
    std::filesystem::path executableDir; ///< the folder of the running program
    std::string xdgDataHome;             ///< $XDG_DATA_HOME
    std::string home;                    ///< $HOME
};

/// The inputs of the running process: its environment and /proc/self/exe.
DataDirectoryInputs currentDataDirectoryInputs();

/// The folder of Config.data, Settings.ini, the alert sound and update
/// downloads: $TESSARO_HOME when set; otherwise the executable's folder when
/// it is writable (a portable install) and not an installed program's (one
/// whose ../share/tessaro/installed or ../share/tessaro-service/installed
/// exists); otherwise $XDG_DATA_HOME/tessaro, or
/// ~/.local/share/tessaro without XDG_DATA_HOME. The chosen folder is created
/// when missing; a folder that cannot be created is still returned, and
/// writing into it later fails as a value.
std::filesystem::path dataDirectory(const DataDirectoryInputs& inputs);

/// dataDirectory() of the running process.
std::filesystem::path dataDirectory();

} // namespace tessaro::platform
