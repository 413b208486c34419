#pragma once

#include "server/ServiceClock.h"
#include "server/store/AccessKeyHash.h"
#include "server/store/ServiceStore.h"

#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace tessaro::server {

/// Which access keys a service takes. The standalone service takes the
/// keys in its store (made with `tessaro-service keys add`); the embedded
/// service takes only the key it made at its start, so that another user
/// of the machine, who cannot read its port file, changes nothing.
struct AccessKeys {
    /// Whether the store's keys count.
    bool storeKeys = true;
    /// A key kept in memory only: its name and hash.
    std::optional<std::string> ownKeyName;
    AccessKeyHash ownKey;
};

/// What an Authorization header amounts to.
struct AccessVerdict {
    enum class Outcome {
        Granted,   ///< a live key: `keyName` names it
        Missing,   ///< no "Authorization: Bearer" with a key of the right form
        Unknown,   ///< a key that no stored key matches
        Revoked,   ///< a revoked key: `keyName` names it
        StoreDown, ///< the keys could not be read
    };
    Outcome outcome = Outcome::Missing;
    std::string keyName;

    bool granted() const { return outcome == Outcome::Granted; }
    /// Why access was refused, for the log: names the key, never shows it.
    std::string refusal() const;
};

/// Checks the access key a request presents ("Authorization: Bearer KEY").
/// A change is checked against the store every time, so a revocation holds
/// at once, from any process on the database. A key that passed for reading
/// is remembered for ReadGrantSeconds (by a digest of it, never the key), so
/// that reading with keys costs the feed almost nothing; a revocation
/// reaches reading within that time. Any thread may call it.
class AccessCheck {
public:
    static constexpr std::chrono::seconds ReadGrantSeconds{5};

    AccessCheck(ServiceStore& store, ServiceClock& clock, AccessKeys keys);

    /// The verdict on `authorization`, the header's value (empty: none).
    AccessVerdict check(std::string_view authorization, bool forReading);

private:
    AccessVerdict lookUp(std::string_view key);

    struct Grant {
        std::string keyName;
        ServiceClock::Instant until;
    };

    ServiceStore& store_;
    ServiceClock& clock_;
    AccessKeys keys_;
    std::mutex mutex_; // guards readGrants_
    std::unordered_map<std::string, Grant> readGrants_;
};

/// The key of an Authorization header's value "Bearer KEY" (the scheme in
/// any letter case); empty when it holds none of a plausible form.
std::string_view bearerKey(std::string_view authorization);

} // namespace tessaro::server
