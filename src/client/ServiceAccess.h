#pragma once

#include "settings/Settings.h"

#include <string>
#include <string_view>
#include <vector>

namespace tessaro::client {

/// The access key the program sends to its own service: ServiceAccessKey
/// from Settings.ini, else the key the embedded service handed over in its
/// port file; empty when neither is known.
std::string serviceAccessKey(const settings::Settings& settings);

/// The roots ("scheme://host[:port]") of the program's own service as the
/// settings name them: ServiceHost, BackupHost (also on BackupUploadPort),
/// FeedbackHost and, once started, the embedded service.
std::vector<std::string> configuredServiceRoots(const settings::Settings& settings);

/// "Authorization: Bearer KEY" for a request to `url` when `url` lies under
/// one of `roots` (scheme, host and port compared, letter case aside) and a
/// key is known; empty otherwise. A deal site, a shop or a push service
/// never gets the key.
std::string serviceAuthorization(const settings::Settings& settings, std::string_view url,
                                 const std::vector<std::string>& roots);
/// The same with configuredServiceRoots().
std::string serviceAuthorization(const settings::Settings& settings, std::string_view url);

/// Whether a reply's HTTP status says that the service refused the request
/// for want of a valid access key (401), or refused this key the change
/// (403: another key holds the machine id, or the key is at its bound).
inline bool refusedForKey(int status)
{
    return status == 401;
}
inline bool refusedForThisKey(int status)
{
    return status == 403;
}

/// What the command line prints when the service refused for want of a key.
inline constexpr std::string_view KeyRefusedNotice =
    "the service refused the request: it needs a valid access key (set ServiceAccessKey in Settings.ini)";

} // namespace tessaro::client
