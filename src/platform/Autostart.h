#pragma once

#include "controls/UiDispatcher.h"

#include <filesystem>
#include <string>
#include <string_view>

namespace tessaro::platform {

/// The folders an autostart entry may go to, tried in this order.
struct AutostartPlaces {
    /// The user's own: $XDG_CONFIG_HOME/autostart, or ~/.config/autostart.
    std::filesystem::path userFolder;
    /// The machine-wide one, for every user: /etc/xdg/autostart.
    std::filesystem::path systemFolder;

    /// The places of the environment of this process; an empty userFolder
    /// when neither XDG_CONFIG_HOME nor HOME is set.
    static AutostartPlaces fromEnvironment();
};

/// The executable of this process (/proc/self/exe), so that an installed
/// program names its installed path; empty when it cannot be read.
std::filesystem::path runningProgram();

/// The entry's file name: the program file's name with every blank removed,
/// followed by ".desktop".
std::string autostartEntryName(const std::filesystem::path& program);

/// The Desktop Entry text that starts `program` with TESSARO_AUTOSTART=1 in
/// its environment. Empty when the path cannot be written in an Exec line
/// (not absolute, or holding a control character).
std::string autostartEntryText(const std::filesystem::path& program);

/// Writes the entry into the user's folder, or, when that fails, into the
/// machine-wide one; an entry already there is replaced. True when either
/// way succeeded.
bool installAutostartEntry(const std::filesystem::path& program, const AutostartPlaces& places);

/// Removes the entry from both folders. True when one was removed.
bool removeAutostartEntry(const std::filesystem::path& program, const AutostartPlaces& places);

/// The question "需要设置开机启动本软件吗？": Yes installs the entry, No
/// removes it, and the outcome is shown as a box title; Cancel does
/// nothing. UI thread.
void setUpStartWithSystem(controls::UiDispatcher& ui, const std::filesystem::path& program,
                          const AutostartPlaces& places);

} // namespace tessaro::platform
