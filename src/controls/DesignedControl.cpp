/*
 * Builds Config.data's exclusion text, "[name]" per unstored control in table order: unstored b
 * then d give "[b][d]".
 */
#include "controls/DesignedControl.h"

namespace tessaro::controls {

std::string storedExclusions(const std::vector<DesignedControl>& controls)
{
    std::string exclusions;
    for (const DesignedControl& control : controls) {
        if (!control.stored)
            exclusions += "[" + control.name + "]";
    }
    return exclusions;
}

} // namespace tessaro::controls
