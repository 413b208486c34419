/*
 * Counts the open connections per client address under one mutex; every admitted connection needs
 * exactly one release.
 */
#include "server/http/AddressCounts.h"

namespace tessaro::server {

bool AddressCounts::admit(const std::string& address)
{
    std::lock_guard lock(mutex_);
    int& open = open_[address];
    if (cap_ > 0 && open >= cap_ && !(uncapped_ && uncapped_(address)))
        return false;
    ++open;
    return true;
}

void AddressCounts::release(const std::string& address)
{
    std::lock_guard lock(mutex_);
    const auto found = open_.find(address);
    // Erasing at zero keeps the map limited to addresses that have open connections.
    if (found != open_.end() && --found->second <= 0)
        open_.erase(found);
}

} // namespace tessaro::server
