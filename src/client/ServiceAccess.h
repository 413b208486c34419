#pragma once

#include "settings/Settings.h"

#include <string>
#include <string_view>
#include <vector>

namespace tessaro::client {

/// The roots ("scheme://host[:port]") of the program's own service as the
/// settings name them: ServiceHost, BackupHost (also on BackupUploadPort),
/// FeedbackHost.
std::vector<std::string> configuredServiceRoots(const settings::Settings& settings);

/// "Authorization: Bearer KEY" for a request to `url` to the program's own
/// service (scheme, host and port compared, letter case aside); empty
/// otherwise, so a deal site, a shop or a push service never gets a key.
/// The embedded service this process found gets the key it handed over in
/// its port file; a root of `roots` gets ServiceAccessKey.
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
