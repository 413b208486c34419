/*
 * Turns an Authorization header into a verdict. bearerKey extracts a key of plausible form; check
 * looks a change up at once, while a read first consults a short-lived table of grants keyed by a
 * digest of the key. lookUp tries the in-memory own key, then the store's key rows when those
 * count.
 */
#include "server/http/AccessCheck.h"

namespace tessaro::server {

namespace {

// Read grants remembered at most; past it the table starts afresh, so keys
// of many clients never grow it without end.
constexpr std::size_t MaxReadGrants = 1024;

bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

} // namespace

std::string AccessVerdict::refusal() const
{
    switch (outcome) {
    case Outcome::Granted:
        return "key " + keyName;
    case Outcome::Missing:
        return "no access key";
    case Outcome::Unknown:
        return "an unknown access key";
    case Outcome::Revoked:
        return "the revoked key " + keyName;
    case Outcome::StoreDown:
        return "the access keys could not be read";
    }
    return {};
}

std::string_view bearerKey(std::string_view authorization)
{
    constexpr std::string_view Scheme = "bearer ";
    // Trailing blanks go first, so "Bearer abc \t" yields "abc"; the size test needs at least one
    // character after "bearer ", and a tab in place of that space is refused.
    while (!authorization.empty() && (authorization.back() == ' ' || authorization.back() == '\t'))
        authorization.remove_suffix(1);
    if (authorization.size() <= Scheme.size() || !equalsIgnoringCase(authorization.substr(0, Scheme.size()), Scheme))
        return {};
    std::string_view key = authorization.substr(Scheme.size());
    while (!key.empty() && key.front() == ' ')
        key.remove_prefix(1);
    return plausibleAccessKey(key) ? key : std::string_view();
}

AccessCheck::AccessCheck(ServiceStore& store, ServiceClock& clock, AccessKeys keys)
    : store_(store), clock_(clock), keys_(std::move(keys))
{
}

AccessVerdict AccessCheck::check(std::string_view authorization, bool forReading)
{
    const std::string_view key = bearerKey(authorization);
    // No key of plausible form gives the default verdict, Missing.
    if (key.empty())
        return {};
    if (!forReading)
        return lookUp(key);

    const std::string digest = accessKeyDigest(key);
    const ServiceClock::Instant now = clock_.monotonic();
    {
        std::lock_guard lock(mutex_);
        if (const auto found = readGrants_.find(digest); found != readGrants_.end() && now < found->second.until)
            return {AccessVerdict::Outcome::Granted, found->second.keyName};
    }
    // The store is read outside the mutex, so a slow lookup holds up no other thread; only grants
    // are remembered, so a refused key is tried against the store on every request.
    AccessVerdict verdict = lookUp(key);
    if (verdict.granted() && !digest.empty()) {
        std::lock_guard lock(mutex_);
        // The whole table is dropped at 1024 entries; a grant made at 10 s serves reads until just
        // before 15 s.
        if (readGrants_.size() >= MaxReadGrants)
            readGrants_.clear();
        readGrants_[digest] = {verdict.keyName, now + ReadGrantSeconds};
    }
    return verdict;
}

AccessVerdict AccessCheck::lookUp(std::string_view key)
{
    // With storeKeys off the store is never read, so every key but the own one is Unknown.
    if (keys_.ownKeyName && accessKeyMatches(key, keys_.ownKey))
        return {AccessVerdict::Outcome::Granted, *keys_.ownKeyName};
    if (!keys_.storeKeys)
        return {AccessVerdict::Outcome::Unknown, {}};
    const StoreResult<std::vector<AccessKeyRecord>> stored = store_.accessKeys();
    if (!stored)
        return {AccessVerdict::Outcome::StoreDown, {}};
    // Each stored key has a salt of its own, so the key is hashed once per
    // row; an operator keeps a handful of keys.
    for (const AccessKeyRecord& record : *stored) {
        if (!accessKeyMatches(key, {record.salt, record.digest}))
            continue;
        // The first matching row decides; any nonzero revoked value counts as revoked.
        if (record.revoked != 0)
            return {AccessVerdict::Outcome::Revoked, record.name};
        return {AccessVerdict::Outcome::Granted, record.name};
    }
    return {AccessVerdict::Outcome::Unknown, {}};
}

} // namespace tessaro::server
