#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace tessaro::client {

/// Whether the download address of an update names a program of this
/// platform, which is downloaded, checked and started; any other address is
/// a web page about the new version and opens in the web browser. A program
/// for Linux desktops comes as an AppImage, so the address must contain
/// ".AppImage" (letter case as written).
bool isProgramDownload(std::string_view address);

/// The file an update named `fileName` is saved as in `directory`, or nothing
/// when the name cannot be used. It must be a plain name of the letters A-Z
/// and a-z, digits, ".", "_" and "-", not starting with a dot, ending in
/// ".AppImage"; and it must not be, in any letter case, one of the program's
/// own files (Config.data, Settings.ini, the alert sound, the program's
/// executables, the running program or AppImage), which a download would
/// replace.
std::optional<std::filesystem::path> updateTarget(const std::filesystem::path& directory, std::string_view fileName);

} // namespace tessaro::client
