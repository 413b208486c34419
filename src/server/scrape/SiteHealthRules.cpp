/*
 * Turns a site's successes and failures into its stored health. Each failure adds to a streak and
 * pushes the site's next allowed time back by a doubling pause; a success clears both.
 */
#include "server/scrape/SiteHealthRules.h"

#include <algorithm>

namespace tessaro::server {

namespace {

constexpr std::chrono::milliseconds FirstBackoff = std::chrono::minutes(1);
constexpr std::chrono::milliseconds LongestBackoff = std::chrono::hours(1);

} // namespace

std::chrono::milliseconds backoffAfter(int streak)
{
    std::chrono::milliseconds pause = FirstBackoff;
    // Streak 3 doubles twice, giving 4 minutes. Streak 7 reaches 64 minutes, the loop stops there
    // and min caps the pause at one hour.
    for (int i = 1; i < streak && pause < LongestBackoff; ++i)
        pause *= 2;
    return std::min(pause, LongestBackoff);
}

bool isBlockedReply(std::string_view failure)
{
    return failure.starts_with("403") || failure.starts_with("429");
}

void recordSuccess(SiteHealth& health, StoreTime now)
{
    health.lastSuccess = now;
    health.failureStreak = 0;
    health.backedOffUntil = 0;
}

void recordFailure(SiteHealth& health, std::string reason, StoreTime now)
{
    health.lastFailure = now;
    health.lastFailureReason = std::move(reason);
    health.failureStreak = std::max(health.failureStreak, 0) + 1;
    health.backedOffUntil = now + backoffAfter(health.failureStreak).count();
}

} // namespace tessaro::server
