#pragma once

// All six deal sites on one DealSiteServer pair, serving the fixture pages of
// the scraper tests: 什么值得买's result pages 1 and 2 (page 3 finds nothing)
// and its deal pages, the single result pages of the five other sites (慢慢买
// as GBK bytes over plain http), and pictures under /pic/NAME on both servers.
//
//     DealSiteServer sites{util::setExtraCaFile};
//     SixDealSites six{sites, [](const std::string& name) { return "PIC-" + name; }};

#include "support/DealSiteServer.h"

#include <functional>
#include <optional>
#include <string>

namespace tessaro::test {

class SixDealSites {
public:
    // The bytes served for /pic/NAME; nullopt answers 404.
    using Pictures = std::function<std::optional<std::string>(const std::string& name)>;
    // Runs on the server's thread before a 什么值得买 deal page is answered
    // (a test may hold the reply there).
    using DealPageHook = std::function<void(const std::string& dealId)>;

    SixDealSites(DealSiteServer& sites, Pictures pictures, DealPageHook onDealPage = {});

    // The Settings.ini text for a program searching these sites, trusting
    // their test authority.
    std::string settingsText() const;

private:
    DealSiteServer& sites_;
};

} // namespace tessaro::test
