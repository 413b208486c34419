#pragma once

// The fixed "now" of the tests that turn update times into display texts.
// Header-only: it names a type of the search library, which the support
// library itself does not link.

#include "search/LocalDateTime.h"

namespace tessaro::test {

// Today is 2023-05-12 10:40:00 on the local clock.
inline search::LocalDateTime fixedToday()
{
    return {2023, 5, 12, 10, 40, 0};
}

} // namespace tessaro::test
