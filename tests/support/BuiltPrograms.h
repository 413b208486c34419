#pragma once

namespace tessaro::test {

// The programs of this build folder, for the tests that run them as child
// processes, and the folder the install test installs them into. They are
// compiled apart from the tests that use them, so that a test executable's
// own code is the same in every build folder and configuration and a second
// configuration takes it from the compiler cache.

// Full paths of the built programs.
extern const char* const CliProgram;
extern const char* const ServiceProgram;
// The hidden browser's program; empty where the configuration does not
// build the desktop program.
extern const char* const ProbeProgram;
// The desktop program; empty where the configuration does not build it.
extern const char* const DesktopProgram;
// Whether the configuration builds (and installs) the desktop program.
extern const bool DesktopBuilt;
// Where the install test puts the installed tree.
extern const char* const InstallPrefix;

} // namespace tessaro::test
