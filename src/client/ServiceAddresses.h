#pragma once

#include <string>

namespace tessaro::client {

/// The three addresses of the Tessaro service that discovery finds, each a
/// full URL as the service sent it (or a fallback); empty until found.
struct ServiceAddresses {
    std::string dealDataAddress;
    std::string linkConversionAddress;
    std::string monitorUploadAddress;

    friend bool operator==(const ServiceAddresses&, const ServiceAddresses&) = default;
};

/// Which fallback addresses a discovery uses when the service names no deal
/// data address: the main host's (link conversion) or the backup server's
/// (monitoring and rule upload).
enum class FallbackSet { MainHost = 1, BackupHost = 2 };

} // namespace tessaro::client
