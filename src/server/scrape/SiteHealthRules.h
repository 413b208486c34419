#pragma once

#include "server/store/StoreRecords.h"

#include <chrono>
#include <string>
#include <string_view>

namespace tessaro::server {

/// The pause after the `streak`-th failure of a site in a row: one minute,
/// doubled with every further failure, at most an hour.
std::chrono::milliseconds backoffAfter(int streak);

/// Whether a site's failure text says it refused us (403 or 429) rather than
/// failed on its own.
bool isBlockedReply(std::string_view failure);

/// A site answered: its failures are forgiven and it is no longer backed off.
void recordSuccess(SiteHealth& health, StoreTime now);
/// A site failed for `reason`: it is backed off by backoffAfter(streak).
void recordFailure(SiteHealth& health, std::string reason, StoreTime now);

/// Whether a site is still backed off at `now`.
inline bool isBackedOff(const SiteHealth& health, StoreTime now)
{
    return now < health.backedOffUntil;
}

} // namespace tessaro::server
