#pragma once

namespace tessaro::util {

/// Makes sure the process has a Qt application object, which the script
/// engine refuses to start without. When there is none, one is created on a
/// helper thread that lives until the process ends, so evaluators work on any
/// thread of a program (or test) that never made one. A front end that wants
/// its own application object creates it before the first evaluator.
void ensureCoreApplication();

} // namespace tessaro::util
