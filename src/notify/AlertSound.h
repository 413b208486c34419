#pragma once

#include <filesystem>
#include <string_view>

namespace tessaro::notify {

/// The alert sound's file name in the data directory.
inline constexpr std::string_view AlertSoundFileName = "提示音.mp3";

/// The program's own alert sound: a short two-note chime, an MP3 clip
/// carried in the program.
std::string_view builtInAlertSound();

/// `dataDirectory` / "提示音.mp3".
std::filesystem::path alertSoundPath(const std::filesystem::path& dataDirectory);

/// Makes sure the alert sound exists at `path`: when no file is there, the
/// built-in clip is written (whole or not at all, so an interrupted write
/// never leaves a broken clip that would then count as the user's own). A
/// file that is there, the user's own sound included, is left unchanged.
/// True when a file exists at `path` afterwards; false when it could not be
/// written (a read-only folder, for example), and then there is no sound.
bool ensureAlertSound(const std::filesystem::path& path);

} // namespace tessaro::notify
