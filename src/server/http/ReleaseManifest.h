#pragma once

#include "client/UpdateReply.h"

#include <filesystem>
#include <string>
#include <string_view>

namespace tessaro::server {

/// The operator's release manifest: release.ini in the data directory,
/// section [Release], keys Version, Notes, Address, FileName, Message and
/// StartPage (UTF-8). In Notes and Message, "\n" stands for a line break.
/// Beside the program's download the operator publishes its description
/// (the same name with ".release": "version\nfile name\nsha256\n", the
/// digest in lower-case hexadecimal) and that description's detached
/// Ed25519 signature (".release.sig"); the program takes a download only
/// when the signed version and file name are those of the manifest. The
/// service serves the files of the folder "releases" in the data directory
/// at "/releases/NAME" for an operator who publishes them here.
inline constexpr std::string_view ReleaseManifestFile = "release.ini";
inline constexpr std::string_view ReleaseFolder = "releases";

/// The manifest in `path`; every field empty when there is none.
client::UpdateReply loadReleaseManifest(const std::filesystem::path& path);

/// The update check's reply: all six tagged fields, as UTF-8 text that says
/// so in a meta tag.
std::string updateCheckReply(const client::UpdateReply& release);

} // namespace tessaro::server
