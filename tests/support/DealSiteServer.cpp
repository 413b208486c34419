/*
 * Implements the pair of loopback deal-site servers. The TLS server uses files of one authority
 * created on first use and kept for the whole process, and the trust callback runs at most once
 * per process, when the first DealSiteServer is built. Fixture pages and settings text are both
 * built from the two servers' ports, so what a test serves and configures points at this pair.
 */
#include "support/DealSiteServer.h"

#include "support/Fixtures.h"

#include <array>
#include <mutex>

namespace tessaro::test {

const TestAuthority& DealSiteServer::sharedAuthority()
{
    static const TestAuthority authority{"Tessaro Deal Site Authority"};
    return authority;
}

DealSiteServer::DealSiteServer(const TrustAuthority& trust) : tls_(sharedAuthority().serverFiles())
{
    static std::once_flag trusted;
    // Later instances skip this even when they pass a different callback; an empty callback on the
    // first instance still spends the flag, so no call ever happens in that process.
    std::call_once(trusted, [&] {
        if (trust)
            trust(sharedAuthority().caCertificate().string());
    });
}

std::string DealSiteServer::host() const
{
    return "127.0.0.1:" + std::to_string(tls_.port());
}

std::string DealSiteServer::httpHost() const
{
    return "127.0.0.1:" + std::to_string(plain_.port());
}

std::map<std::string, std::string> DealSiteServer::substitutions() const
{
    return {{"HOST", host()}, {"HTTP_HOST", httpHost()}};
}

std::string DealSiteServer::fixture(const std::string& relativePath) const
{
    return loadFixture(relativePath, substitutions());
}

void DealSiteServer::serveFixture(LoopbackServer& server, const std::string& pattern, const std::string& relativePath,
                                  const std::string& contentType)
{
    server.reply(pattern, 200, fixture(relativePath), contentType);
}

std::string DealSiteServer::settingsText(const std::set<std::string>& plainKeys) const
{
    static constexpr std::array keys{"ShenmezhidemaiHost", "BaicaioHost",   "MeidebiHost",
                                     "ManmanbuyHost",      "ZhizhizhiHost", "JuchaozhiHost"};
    std::string text = "[Settings]\n";
    for (const char* key : keys)
        text += std::string(key) + "=" + (plainKeys.count(key) ? plain_.baseUrl() : tls_.baseUrl()) + "\n";
    return text;
}

} // namespace tessaro::test
