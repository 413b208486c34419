/*
 * Cuts an address down to scheme and authority by finding "://" and then the first "/", "?" or "#"
 * after it.
 */
#include "client/AddressRoot.h"

namespace tessaro::client {

std::string addressRoot(std::string_view address)
{
    const std::size_t scheme = address.find("://");
    if (scheme == std::string_view::npos || scheme == 0)
        return {};
    const std::size_t path = address.find_first_of("/?#", scheme + 3);
    const std::string_view root = address.substr(0, path);
    if (root.size() == scheme + 3)
        return {};
    return std::string(root);
}

} // namespace tessaro::client
