/*
 * Joins, end to end, the name of each control whose stored flag is off, each name in square
 * brackets; if there are none, the result is an empty string.
 */
#include "app/DesignedControl.h"

namespace tessaro::app {

std::string storedExclusions(const std::vector<DesignedControl>& controls)
{
    std::string exclusions;
    for (const DesignedControl& control : controls) {
        if (!control.stored)
            exclusions += "[" + control.name + "]";
    }
    return exclusions;
}

} // namespace tessaro::app
