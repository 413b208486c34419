#pragma once

namespace tessaro::test {

// How many of this process's children are Qt WebEngine helper processes:
// none until something made a web page, since the program starts the engine
// only when a link first needs it.
int webEngineProcesses();

} // namespace tessaro::test
