/*
 * Runs fetchPage, fetchData and fetchBasic through proxy processes on loopback, in front of a
 * plain and an https LoopbackServer. Each test starts its own ProxyProcess, points the call's
 * options at its address, and checks both the reply body and the proxy's trace. That trace is a
 * Via header at the http origin, or a logged CONNECT for the https one. The fixture trusts the
 * secure origin's authority for the whole test and clears it in TearDown.
 */
#include "util/http/HttpClient.h"

#include "support/LoopbackServer.h"
#include "support/ProxyProcess.h"
#include "support/TestAuthority.h"

#include <gtest/gtest.h>

using namespace tessaro::util;
using tessaro::test::LoopbackServer;
using tessaro::test::ProxyProcess;
using tessaro::test::TestAuthority;

namespace proxy_test {
namespace {

// Real proxies on loopback in front of an http and an https origin. A
// request that went through tinyproxy is recognisable: it carries the
// proxy's Via header (http) or appears as a CONNECT in its log (https).
class ThroughProxy : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(authority.ok());
        ASSERT_TRUE(plain.running() && secure.running());
        plain.reply("/", 200, "plain origin", "text/plain");
        secure.reply("/", 200, "secure origin", "text/plain");
        setExtraCaFile(authority.caCertificate().string());
    }
    void TearDown() override { setExtraCaFile(""); }

    // An https request is tunnelled, so the origin sees nothing from the proxy; the proof is a
    // CONNECT line that names the secure server's port.
    bool connectLogged(const ProxyProcess& proxy) const
    {
        return proxy.log().find("CONNECT 127.0.0.1:" + std::to_string(secure.port())) != std::string::npos;
    }

    TestAuthority authority;
    LoopbackServer plain;
    // Declared after authority, so its certificate files exist when it is constructed.
    LoopbackServer secure{authority.serverFiles()};
};

TEST_F(ThroughProxy, FetchPageAndFetchDataUseAnHttpProxy)
{
    ProxyProcess proxy(ProxyProcess::Kind::Http);
    TESSARO_REQUIRE_PROXY(proxy);

    PageOptions page;
    page.proxy = proxy.address();
    EXPECT_EQ(fetchPage(plain.url("/"), page).text, "plain origin");
    EXPECT_TRUE(plain.lastRequest().hasHeader("Via"));
    EXPECT_EQ(fetchPage(secure.url("/"), page).text, "secure origin");
    EXPECT_TRUE(connectLogged(proxy)) << proxy.log();

    // Cleared so that lastRequest below reflects the fetchData call, not the earlier fetchPage
    // one.
    plain.clearRequests();
    DataOptions data;
    data.proxy = proxy.address();
    EXPECT_EQ(fetchData(plain.url("/"), data).body, "plain origin");
    EXPECT_TRUE(plain.lastRequest().hasHeader("Via"));
    EXPECT_EQ(fetchData(secure.url("/"), data).body, "secure origin");
}

TEST_F(ThroughProxy, ProxyCredentialsAreSentWhenTheProxyAsks)
{
    ProxyProcess proxy(ProxyProcess::Kind::Http, {.user = "buyer", .password = "s3cret", .connectPorts = {}});
    TESSARO_REQUIRE_PROXY(proxy);

    PageOptions anonymous;
    anonymous.proxy = proxy.address();
    // Without credentials, the proxy's 407 reply comes back as the status text, and rfind at 0
    // checks that prefix. The refused https tunnel yields no origin reply and shows as the 711
    // failure text.
    EXPECT_EQ(fetchPage(plain.url("/"), anonymous).statusText.rfind("407", 0), 0u);
    EXPECT_EQ(fetchPage(secure.url("/"), anonymous).statusText, "711 发送请求失败!");

    // Copied so the proxy address carries over and only the credentials differ.
    PageOptions page = anonymous;
    page.proxyUser = "buyer";
    page.proxyPassword = "s3cret";
    EXPECT_EQ(fetchPage(plain.url("/"), page).text, "plain origin");
    EXPECT_EQ(fetchPage(secure.url("/"), page).text, "secure origin");

    DataOptions data;
    data.proxy = proxy.address();
    data.proxyUser = "buyer";
    data.proxyPassword = "s3cret";
    EXPECT_EQ(fetchData(plain.url("/"), data).body, "plain origin");
    EXPECT_EQ(fetchData(secure.url("/"), data).body, "secure origin");
    // The proxy's credentials never reach the origin.
    EXPECT_FALSE(plain.lastRequest().hasHeader("Proxy-Authorization"));
    EXPECT_FALSE(plain.lastRequest().hasHeader("Authorization"));
}

TEST_F(ThroughProxy, FetchBasicUsesAnHttpProxy)
{
    ProxyProcess proxy(ProxyProcess::Kind::Http);
    TESSARO_REQUIRE_PROXY(proxy);

    BasicOptions options;
    options.proxy = proxy.address();
    EXPECT_EQ(fetchBasic(plain.url("/"), options).body, "plain origin");
    EXPECT_TRUE(plain.lastRequest().hasHeader("Via"));
    EXPECT_EQ(fetchBasic(secure.url("/"), options).body, "secure origin");
    EXPECT_TRUE(connectLogged(proxy)) << proxy.log();
}

TEST_F(ThroughProxy, FetchBasicUsesASocksProxy)
{
    // The proxy is proven in use by the exchange failing once it is gone.
    std::string address;
    {
        ProxyProcess proxy(ProxyProcess::Kind::Socks5);
        TESSARO_REQUIRE_PROXY(proxy);
        // The address is kept beyond the proxy's scope, so the last call goes to the same port
        // after it has closed.
        address = proxy.address();

        BasicOptions options;
        options.proxy = address;
        options.socksProxy = true;
        EXPECT_EQ(fetchBasic(plain.url("/"), options).body, "plain origin");
        EXPECT_EQ(fetchBasic(secure.url("/"), options).body, "secure origin");
        // A SOCKS proxy relays bytes without adding headers, so no Via appears here.
        EXPECT_FALSE(plain.lastRequest().hasHeader("Via"));
    }
    BasicOptions options;
    options.proxy = address;
    options.socksProxy = true;
    // An empty body once the proxy is gone shows the calls above went through that address, not
    // straight to the origin.
    EXPECT_TRUE(fetchBasic(plain.url("/"), options).body.empty());
}

} // namespace
} // namespace proxy_test
