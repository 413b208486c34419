#include "client/ServiceAccess.h"

#include "client/AddressRoot.h"
#include "settings/EmbeddedServiceAddress.h"
#include "util/text/AsciiText.h"

#include <algorithm>

namespace tessaro::client {

namespace {

std::string lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    return text;
}

// A root as scheme, host and the port a connection goes to, so that
// "HTTP://Host" and "http://host:80" are one root.
std::optional<settings::SiteAddress> normalRoot(std::string_view root)
{
    if (root.find("://") == std::string_view::npos)
        return std::nullopt;
    std::optional<settings::SiteAddress> address = settings::SiteAddress::parse(root, "http");
    if (!address)
        return std::nullopt;
    address->scheme = lower(address->scheme);
    address->host = lower(address->host);
    address->port = address->effectivePort();
    return address;
}

} // namespace

std::vector<std::string> configuredServiceRoots(const settings::Settings& settings)
{
    return {settings.serviceHost().root(), settings.backupHost().root(),
            settings.backupHost().withPort(settings.backupUploadPort()).root(), settings.feedbackHost().root()};
}

std::string serviceAuthorization(const settings::Settings& settings, std::string_view url,
                                 const std::vector<std::string>& roots)
{
    const std::optional<settings::SiteAddress> target = normalRoot(addressRoot(url));
    if (!target)
        return {};
    std::string key;
    if (const std::string embedded = settings::embeddedServiceRoot();
        !embedded.empty() && normalRoot(embedded) == target) {
        // The embedded service takes only its own key, whatever the
        // settings give for a standalone one.
        key = settings::embeddedServiceKey();
    } else if (std::any_of(roots.begin(), roots.end(),
                           [&target](const std::string& root) { return normalRoot(root) == target; })) {
        const std::string set = settings.serviceAccessKey();
        key = std::string(util::trim(set, util::SpaceAndTab));
    }
    // A key with a line break or a control character would end the header.
    if (key.empty() || std::any_of(key.begin(), key.end(), [](char c) { return c <= 0x20 || c == 0x7F; }))
        return {};
    return "Authorization: Bearer " + key;
}

std::string serviceAuthorization(const settings::Settings& settings, std::string_view url)
{
    return serviceAuthorization(settings, url, configuredServiceRoots(settings));
}

} // namespace tessaro::client
