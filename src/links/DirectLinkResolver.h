#pragma once

#include "settings/Settings.h"

#include <stop_token>
#include <string>

namespace tessaro::links {

class HiddenBrowser;

/// Follows a deal site's link to the shop page it leads to, with one rule per
/// deal site (recognised by its domain stem from SiteDomainStems): reading a
/// parameter of the link, cutting the target out of the site's redirect
/// page, or evaluating the page's script; links of any other site go to the
/// hidden browser. Never fails: when nothing better is found the link itself
/// comes back. Holds no shared state of its own, so any thread may use it;
/// the hidden browser decides how it serves several threads.
class DirectLinkResolver {
public:
    /// The header line every page request of the resolver sends.
    static constexpr const char* MobileHeaderLine =
        "User-Agent: Mozilla/5.0 (Linux; Android 8.1.0; PACM00 Build/O11019; wv) AppleWebKit/537.36 "
        "(KHTML, like Gecko) Version/4.0 Chrome/63.0.3239.83 Mobile Safari/537.36 T7/10.13 "
        "baiduboxapp/10.13.0.11 (Baidu; P1 8.1.0)";

    /// Stems and the Taobao item page base come from `settings`. Without a
    /// `browser` (not owned; it must outlive the resolver) links that need
    /// one come back unchanged.
    explicit DirectLinkResolver(const settings::Settings& settings, HiddenBrowser* browser = nullptr);

    /// The shop address behind `link`; empty for an empty link. The hidden
    /// browser's answer is returned as it gives it (empty when it was
    /// cancelled or `stop` ended its wait).
    std::string resolveDirectLink(const std::string& link, std::stop_token stop = {}) const;

    /// The 什么值得买 script rule alone: the shop address packed into the
    /// script of the site's redirect page, or `link` when the page holds none.
    /// Scripts run in a sandboxed evaluator of the calling thread, stopped at
    /// its time limit.
    std::string resolveScriptLink(const std::string& link, std::stop_token stop = {}) const;

    /// True when `link` holds the domain stem of the named deal site; never
    /// for a site whose stem is not set.
    bool holdsSiteStem(const std::string& link, std::string_view siteName) const;

private:
    std::string resolveManmanbuy(const std::string& link, std::stop_token stop) const;
    std::string resolveZhizhizhi(const std::string& link, std::stop_token stop) const;
    std::string resolveJuchaozhi(const std::string& link, std::stop_token stop) const;

    settings::Settings settings_;
    HiddenBrowser* browser_;
};

} // namespace tessaro::links
