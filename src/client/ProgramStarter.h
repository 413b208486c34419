#pragma once

#include <filesystem>

namespace tessaro::client {

/// Gives the file's owner the right to run it (the rest of its mode kept).
bool makeExecutable(const std::filesystem::path& program);

/// Starts `program` as a separate program, with no arguments, in its own
/// folder and session, and does not wait for it: it is no child of this
/// process, so it outlives the program and is never left a zombie. False
/// when it could not be started (its error is known before this returns).
bool startProgramDetached(const std::filesystem::path& program);

} // namespace tessaro::client
