/*
 * Carries out the keys subcommand against the service store. runKeysCommand checks the name, then
 * dispatches to add, revoke or list, each of which reports a store error or a refusal on `err`
 * with its exit status. add makes a random key, stores only its salted hash and prints the key
 * itself last; list formats the stored millisecond times as UTC.
 */
#include "server/KeysCommand.h"

#include "server/store/AccessKeyHash.h"

#include <ctime>

namespace tessaro::server {

namespace {

// Exit statuses, as documented with runKeysCommand.
constexpr int Done = 0;
constexpr int Failed = 1;
constexpr int Usage = 2;

std::string utcTime(StoreTime time)
{
    // StoreTime is in milliseconds; the division drops the fraction of a second.
    const std::time_t seconds = static_cast<std::time_t>(time / 1000);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char stamp[32];
    // The format produces 20 characters, well within the buffer; strftime's returned length is
    // used so no terminator is copied.
    const std::size_t length = std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return std::string(stamp, length);
}

int add(const std::string& name, ServiceStore& store, StoreTime now, std::ostream& out, std::ostream& err)
{
    const std::optional<std::string> key = makeAccessKey();
    // A failure in either making the key or hashing it leaves `hash` empty, and both are reported
    // as a failed random source.
    const std::optional<AccessKeyHash> hash = key ? hashNewAccessKey(*key) : std::nullopt;
    if (!hash) {
        err << "tessaro-service: no key could be made: the system's random source failed\n";
        return Failed;
    }
    // An error result means the store failed; a false value without error means the name is
    // already taken.
    const StoreResult<bool> added = store.addAccessKey({name, hash->salt, hash->digest, now, 0, 0});
    if (!added) {
        err << "tessaro-service: " << added.error() << "\n";
        return Failed;
    }
    if (!*added) {
        err << "tessaro-service: a key named " << name
            << " exists already (a name is never used twice, revoked or not)\n";
        return Failed;
    }
    out << "Access key " << name << " added. It is shown only now; the service keeps its hash alone.\n"
        << "Give it to the program as ServiceAccessKey in Settings.ini:\n"
        << *key << "\n";
    return Done;
}

int list(ServiceStore& store, std::ostream& out, std::ostream& err)
{
    const StoreResult<std::vector<AccessKeyRecord>> keys = store.accessKeys();
    if (!keys) {
        err << "tessaro-service: " << keys.error() << "\n";
        return Failed;
    }
    out << "NAME\tCREATED\tREVOKED\tMACHINES\n";
    for (const AccessKeyRecord& key : *keys)
        out << key.name << "\t" << utcTime(key.created) << "\t" << (key.revoked ? utcTime(key.revoked) : "-") << "\t"
            << key.machines << "\n";
    return Done;
}

int revoke(const std::string& name, ServiceStore& store, StoreTime now, std::ostream& out, std::ostream& err)
{
    const StoreResult<bool> revoked = store.revokeAccessKey(name, now);
    if (!revoked) {
        err << "tessaro-service: " << revoked.error() << "\n";
        return Failed;
    }
    if (!*revoked) {
        err << "tessaro-service: there is no key named " << name << " that is not revoked already\n";
        return Failed;
    }
    out << "Access key " << name << " revoked; the machine ids it holds stay closed to every other key.\n";
    return Done;
}

} // namespace

int runKeysCommand(const KeysRequest& request, ServiceStore& store, StoreTime now, std::ostream& out,
                   std::ostream& err)
{
    // List is the only action that needs no name, so it alone skips the name check.
    if (request.action != KeysRequest::Action::List && !validKeyName(request.name)) {
        err << "tessaro-service: a key's name is 1 to " << MaxKeyNameBytes
            << " bytes of UTF-8 text without blanks or control characters\n";
        return Usage;
    }
    switch (request.action) {
    case KeysRequest::Action::Add:
        return add(request.name, store, now, out, err);
    case KeysRequest::Action::Revoke:
        return revoke(request.name, store, now, out, err);
    case KeysRequest::Action::List:
        // List leaves the switch so that every enum value reaches a return statement.
        break;
    }
    return list(store, out, err);
}

} // namespace tessaro::server
