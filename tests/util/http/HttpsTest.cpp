/*
 * Checks that every fetch call verifies https servers against the authority given to
 * setExtraCaFile, and that fetchBasic follows redirects between http and https. Each test gets a
 * fresh fixture: an authority, an unrelated one, an https LoopbackServer using certificate files
 * from the first, and a plain http server. SetUp registers all replies. TearDown clears the extra
 * authority and idle connections so neither carries into the next test.
 */
#include "util/http/HttpClient.h"

#include "support/LoopbackServer.h"
#include "support/TestAuthority.h"

#include <gtest/gtest.h>

using namespace tessaro::util;
using tessaro::test::LoopbackServer;
using tessaro::test::TestAuthority;

namespace https_test {
namespace {

class Https : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(authority.ok() && stranger.ok());
        ASSERT_TRUE(server.running());
        // Kept connections must not outlive the trust they were verified under.
        server.keepConnectionsAlive();
        server.reply("/", 200, "secure", "text/plain");
        // One hop each way: /to-https on the plain server leads to the secure root, and /to-http
        // on the secure server leads back to /plain.
        plain.reply("/to-https", 302, "", "text/html", {{"Location", server.url("/")}});
        server.reply("/to-http", 302, "", "text/html", {{"Location", plain.url("/plain")}});
        plain.reply("/plain", 200, "plain", "text/plain");
    }
    void TearDown() override
    {
        setExtraCaFile("");
        closeIdleConnections();
    }

    TestAuthority authority;
    TestAuthority stranger{"Unrelated Test Authority"};
    // Declared after authority, so authority is constructed first and its serverFiles exist when
    // server starts.
    LoopbackServer server{authority.serverFiles()};
    LoopbackServer plain;
};

// Certificates are checked by every operation: a server whose authority the
// client does not trust is refused before any request reaches it.
TEST_F(Https, RefusesAnUnknownAuthorityInEveryOperation)
{
    // The first pass trusts no extra authority and the second trusts only the stranger, which did
    // not sign the server's certificate; both passes must fail.
    for (const std::string& extra : {std::string(), stranger.caCertificate().string()}) {
        setExtraCaFile(extra);
        EXPECT_EQ(fetchPage(server.url("/")).statusText, "711 发送请求失败!") << extra;
        const DataReply data = fetchData(server.url("/"));
        EXPECT_EQ(data.statusCode, 0) << extra;
        EXPECT_TRUE(data.body.empty()) << extra;
        EXPECT_TRUE(fetchBasic(server.url("/")).body.empty()) << extra;
    }
    // A count of zero shows each refusal came before any request was sent.
    EXPECT_EQ(server.requestCount(), 0u);
}

TEST_F(Https, TrustsTheConfiguredExtraAuthority)
{
    setExtraCaFile(authority.caCertificate().string());
    EXPECT_EQ(extraCaFile(), authority.caCertificate().string());

    const PageReply page = fetchPage(server.url("/"));
    EXPECT_EQ(page.statusText, "200 OK");
    EXPECT_EQ(page.text, "secure");
    EXPECT_EQ(fetchData(server.url("/")).body, "secure");
    EXPECT_EQ(fetchBasic(server.url("/")).body, "secure");

    // Taking the setting back takes the trust back.
    setExtraCaFile("");
    EXPECT_EQ(fetchPage(server.url("/")).statusText, "711 发送请求失败!");
}

TEST_F(Https, FetchBasicFollowsRedirectsBetweenHttpAndHttps)
{
    setExtraCaFile(authority.caCertificate().string());
    EXPECT_EQ(fetchBasic(plain.url("/to-https")).body, "secure");
    EXPECT_EQ(fetchBasic(server.url("/to-http")).body, "plain");
}

} // namespace
} // namespace https_test
