#pragma once

#include "search/LocalDateTime.h"

#include <functional>

namespace tessaro::search {

/// The source of "now" on the local wall clock. Code that depends on the
/// current date takes one, so tests can fix the moment.
using LocalClock = std::function<LocalDateTime()>;

/// The system's current local date-time (the time zone of the process).
LocalDateTime systemLocalDateTime();

} // namespace tessaro::search
