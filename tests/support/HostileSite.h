#pragma once

// Replies no real deal site sends, for the tests of bounded work and of
// settings that cannot be used: result pages with tens of thousands of
// entries, pages of bare entry markers, and a loopback site that serves such
// a page and counts what was asked of it.
//
// Pages follow the markup each site's scraper cuts (region, entry marker,
// field markers); the support library knows no product code, so a site is
// named by this enum.
//
//     HostileSite site;
//     site.servePage(hostileResultPage(HostilePageSite::Baicaio, {.deals = 50'000, .host = site.host()}));
//     std::ofstream("Settings.ini") << site.settingsText("BaicaioHost");

#include "support/LoopbackServer.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tessaro::test {

enum class HostilePageSite { Shenmezhidemai, Baicaio, Meidebi, Manmanbuy, Zhizhizhi, Juchaozhi };

struct HostileEntries {
    // Bare entry markers (no title, no link, nothing else) before the deals.
    std::size_t emptyMarkers = 0;
    // Deals titled "deal 1", "deal 2" … in page order, each with its own link
    // and picture on `host`, all of the same time, priced 9.9 at 京东.
    std::size_t deals = 0;
    // "127.0.0.1:PORT" for the links and pictures (served over http).
    std::string host = "127.0.0.1:9";
};

// The result page of `site` for `entries`, as program text (UTF-8).
std::string hostileResultPage(HostilePageSite site, const HostileEntries& entries);

// The title of deal `n` (1-based) on a hostile page.
std::string hostileDealTitle(std::size_t n);

// A plain HTTP loopback site answering every path with one page, and every
// path under /pic/ with a few picture bytes.
class HostileSite {
public:
    HostileSite();

    bool running() const { return server_.running(); }
    LoopbackServer& server() { return server_; }
    // "127.0.0.1:PORT".
    std::string host() const;

    void servePage(std::string page);

    std::size_t pageRequests() const;
    std::size_t pictureRequests() const;

    // A Settings.ini text pointing `hostKey` at this site over http.
    std::string settingsText(std::string_view hostKey) const;

private:
    LoopbackServer server_;
};

// Host setting values that cannot be used: a port out of range, port 0,
// foreign schemes, a path, credentials. Those that name a host name `host`
// ("127.0.0.1:PORT"), so a test can tell that no request reached it.
std::vector<std::string> unusableHostValues(const std::string& host);

} // namespace tessaro::test
