#pragma once

#include <stop_token>
#include <string>

namespace tessaro::links {

/// The last rule of direct-link resolution: load a link into a hidden web
/// browser and wait until it is about to navigate to a shop. The desktop
/// keeps its browser in-process (src/probe, LinkProbe); the headless front
/// end runs the tessaro-probe program. Either serves one resolution at a
/// time.
class HiddenBrowser {
public:
    virtual ~HiddenBrowser() = default;

    /// The first address on the link's way whose first 40 characters hold a
    /// shop stem; after the time limit the last address the browser was
    /// about to navigate to (the link itself when it went nowhere); empty
    /// when the wait was cancelled or refused. A page that cannot be loaded
    /// at all (its name not found, its connection refused, its certificate
    /// refused) ends the wait at once with the address that failed. `stop`
    /// ends a wait under way within moments, with empty text, as a cancel
    /// does.
    virtual std::string resolve(const std::string& link, std::stop_token stop) = 0;
};

} // namespace tessaro::links
