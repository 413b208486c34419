#pragma once

#include <string>
#include <string_view>

namespace tessaro::client {

/// The root of an address: its scheme and host (with the port), without
/// path, query or fragment ("http://127.0.0.1:6680/corvella/hqxsj.php" →
/// "http://127.0.0.1:6680"). The project's own endpoints lie under the root
/// of the deal data address. Empty when the address has no scheme or host.
std::string addressRoot(std::string_view address);

} // namespace tessaro::client
