#pragma once

#include "settings/Settings.h"
#include "client/ServiceAddresses.h"

#include <memory>
#include <mutex>
#include <stop_token>
#include <string>
#include <string_view>

namespace tessaro::client {

/// The id the program's own monitor rules are kept under in the embedded
/// service: no machine id has this form.
inline constexpr std::string_view LocalRulesId = "local-monitor-list";

/// How long a feed request to the embedded service may stay silent: it
/// holds the first feed after a new rule word until that word's first
/// scrape, a minute at most, longer than a request's usual time-out.
inline constexpr int EmbeddedFeedTimeoutSeconds = 75;

/// The addresses of the Tessaro service for this run, their discovery, and
/// the link-conversion exchange. One client serves the whole program; any
/// thread may use it at any time. The addresses start empty, are filled by
/// the first discovery and kept until the program ends (never saved); a
/// later discovery replaces all three at once. Readers always see whole
/// texts from one discovery, never a mixture.
///
/// Each caller looks only at its own address before it asks for a
/// discovery: link conversion at linkConversionAddress (and does so itself),
/// the monitoring cycle at dealDataAddress, the rule upload at
/// monitorUploadAddress (both with FallbackSet::BackupHost).
class ServiceClient {
public:
    /// The hosts come from `settings` (ServiceHost, BackupHost,
    /// BackupUploadPort), read once here.
    explicit ServiceClient(const settings::Settings& settings);

    /// Asks the service where its functions are. A reply that names a deal
    /// data address sets all three addresses from the reply as they stand
    /// (the other two maybe empty); no reply, or one without a deal data
    /// address, sets all three from `fallback`. Nothing is reported.
    void discoverService(FallbackSet fallback, std::stop_token stop = {});

    /// The service's reply to a ready query (without "?") as program text:
    /// discovery with the main host's fallbacks first when no link
    /// conversion address is known, then a GET of that address + "?" +
    /// query. Empty when the service cannot be reached.
    std::string convertLink(std::string_view query, std::stop_token stop = {});

    /// Whether this client talks to the companion service the process runs
    /// for its data directory (ServiceHost unset and such a service started).
    bool usesEmbeddedService() const;

    /// Tells the embedded service the program's own monitor rules (`ruleText`,
    /// one rule line each, desktop-only rules included), so that it gathers
    /// deals for their words. They are kept under their own id, apart from
    /// what "上传云端" uploads. Does nothing without an embedded service;
    /// false when the service did not confirm.
    bool shareLocalRules(std::string_view ruleText, std::stop_token stop = {});

    /// All three addresses as one consistent snapshot.
    ServiceAddresses addresses() const;
    std::string dealDataAddress() const { return addresses().dealDataAddress; }
    std::string linkConversionAddress() const { return addresses().linkConversionAddress; }
    std::string monitorUploadAddress() const { return addresses().monitorUploadAddress; }

    /// The addresses a discovery falls back to.
    ServiceAddresses fallbackAddresses(FallbackSet set) const;

    /// The Authorization header line for a request to `url` when it goes to
    /// this service (a configured host, the embedded service, or an address
    /// discovery gave) and an access key is known; empty otherwise.
    std::string authorization(std::string_view url) const;
    /// The settings the client was made with.
    const settings::Settings& settings() const { return settings_; }

private:
    std::shared_ptr<const ServiceAddresses> snapshot() const;
    // The root discovery asks: the embedded service's once it answers (a
    // start under way is waited for), else ServiceHost's.
    std::string serviceRoot(std::stop_token stop) const;
    void replaceAddresses(ServiceAddresses next);

    settings::Settings settings_;
    std::string serviceRoot_;
    bool followsEmbedded_ = false; // ServiceHost is unset
    std::string backupRoot_;
    std::string backupUploadRoot_;

    // Replaced whole under the lock, read as a shared snapshot: a reader
    // holds the lock only to copy the pointer.
    mutable std::mutex lock_;
    std::shared_ptr<const ServiceAddresses> addresses_;
};

} // namespace tessaro::client
