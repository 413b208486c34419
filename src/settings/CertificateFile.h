#pragma once

#include <filesystem>

namespace tessaro::settings {

/// Whether `path` is a readable regular file holding at least one PEM
/// certificate, which is what the HTTP client needs of an extra certificate
/// authority (TlsCaFile). A folder, a missing file or one without a
/// certificate (DER bytes, a key, text) is not.
bool holdsPemCertificate(const std::filesystem::path& path);

} // namespace tessaro::settings
