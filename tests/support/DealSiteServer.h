#pragma once

// Loopback deal sites for the scraper tests, shared by every site's tests.
//
// A DealSiteServer is a pair of loopback servers: one HTTPS server whose
// certificate comes from one test authority made once per test process, and
// one plain HTTP server (for sites and pictures reached over http). Tests add
// routes to either, serve fixture pages with "{{HOST}}" (the TLS server,
// "127.0.0.1:PORT") and "{{HTTP_HOST}}" (the plain one) filled in, and point
// the program's settings at the pair with settingsText().
//
// The HTTP client's extra authority is process-wide, so the constructor takes
// the function that sets it (tessaro::util::setExtraCaFile) and calls it once
// per process with the shared authority's file; this keeps the support library
// free of product code.
//
//     tessaro::test::DealSiteServer sites{tessaro::util::setExtraCaFile};
//     sites.serveFixture(sites.tls(), "/", "mysite/results.html");
//     auto settings = tessaro::settings::Settings::parse(sites.settingsText());

#include "support/LoopbackServer.h"
#include "support/TestAuthority.h"

#include <functional>
#include <map>
#include <set>
#include <string>

namespace tessaro::test {

class DealSiteServer {
public:
    using TrustAuthority = std::function<void(const std::string& caFile)>;

    explicit DealSiteServer(const TrustAuthority& trust);
    DealSiteServer(const DealSiteServer&) = delete;
    DealSiteServer& operator=(const DealSiteServer&) = delete;

    // The authority behind every DealSiteServer's TLS server in this process.
    static const TestAuthority& sharedAuthority();

    bool running() const { return tls_.running() && plain_.running(); }
    LoopbackServer& tls() { return tls_; }
    LoopbackServer& plain() { return plain_; }
    const LoopbackServer& tls() const { return tls_; }
    const LoopbackServer& plain() const { return plain_; }

    std::string host() const;     // "127.0.0.1:PORT" of the TLS server
    std::string httpHost() const; // "127.0.0.1:PORT" of the plain server
    // HOST and HTTP_HOST, for loadFixture.
    std::map<std::string, std::string> substitutions() const;

    // A fixture page with HOST and HTTP_HOST filled in.
    std::string fixture(const std::string& relativePath) const;
    // Serves a fixture page (loaded now) with status 200 on a path pattern.
    void serveFixture(LoopbackServer& server, const std::string& pattern, const std::string& relativePath,
                      const std::string& contentType = "text/html; charset=utf-8");

    // A [Settings] text naming this pair for the six deal-site host keys:
    // the keys in `plainKeys` get the plain server, the others the TLS server.
    std::string settingsText(const std::set<std::string>& plainKeys = {"ManmanbuyHost"}) const;

private:
    LoopbackServer tls_;
    LoopbackServer plain_;
};

} // namespace tessaro::test
