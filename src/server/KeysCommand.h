#pragma once

#include "server/store/ServiceStore.h"

#include <ostream>
#include <string>

namespace tessaro::server {

/// What `tessaro-service keys` is asked to do.
struct KeysRequest {
    enum class Action { Add, List, Revoke };
    Action action = Action::List;
    std::string name; ///< the key's name (add, revoke)
};

/// Runs `keys add NAME`, `keys list` or `keys revoke NAME` on `store` at
/// `now`. `add` prints the new key alone on the last line of `out`: the
/// store keeps only its hash, so it is shown this once. `list` prints each
/// key's name, when it was made and revoked (UTC) and how many machine ids
/// it holds, never a key or a hash. Failures go to `err`. The exit status:
/// 0 done, 1 refused or failed (a name taken, no such key, the store), 2 a
/// name that cannot name a key.
int runKeysCommand(const KeysRequest& request, ServiceStore& store, StoreTime now, std::ostream& out,
                   std::ostream& err);

} // namespace tessaro::server
