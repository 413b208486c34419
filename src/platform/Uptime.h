#pragma once

#include <cstdint>

namespace tessaro::platform {

/// Milliseconds since the system started, suspended time included; 0 when
/// the clock cannot be read.
std::int64_t uptimeMilliseconds();

} // namespace tessaro::platform
