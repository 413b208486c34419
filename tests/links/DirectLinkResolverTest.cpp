// The direct-link rules against loopback copies of the deal sites' redirect
// pages. The sites' domain stems are set to path parts, so a loopback link
// carries the stem of the site it stands for.
#include "links/DirectLinkResolver.h"

#include "settings/Settings.h"
#include "links/HiddenBrowser.h"

#include "support/LoopbackServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace tessaro::links::direct_link_resolver_test {
namespace {

using namespace std::chrono_literals;
using test::LoopbackServer;

// Every page request the resolver makes must carry exactly this User-Agent header.
constexpr const char* MobileAgent =
    "Mozilla/5.0 (Linux; Android 8.1.0; PACM00 Build/O11019; wv) AppleWebKit/537.36 (KHTML, like Gecko) "
    "Version/4.0 Chrome/63.0.3239.83 Mobile Safari/537.36 T7/10.13 baiduboxapp/10.13.0.11 (Baidu; P1 8.1.0)";

// Site stems are path parts such as /mmb/, so a loopback URL with that part counts as that site;
// TaobaoItemPageBase is the base that 慢慢买 itemid links are built on.
settings::Settings stemSettings()
{
    return settings::Settings::parse(
        "[Settings]\n"
        "SiteDomainStems=白菜哦=/bco/,慢慢买=/mmb/,值值值=/zzz/,聚超值=/jcz/,什么值得买=/smzdm/\n"
        "TaobaoItemPageBase=https://item.shop.test\n");
}

// A hidden browser that records what it was asked and answers as told.
class RecordingBrowser final : public HiddenBrowser {
public:
    // Returned for every link, whatever was asked; a test may set it empty.
    std::string answer = "https://item.taobao.com/found";
    std::string resolve(const std::string& link, std::stop_token) override
    {
        // The lock keeps asked consistent when resolve is called from several threads at once.
        std::lock_guard guard(mutex);
        asked.push_back(link);
        return answer;
    }
    std::mutex mutex;
    std::vector<std::string> asked;
};

// The shop address packed into the script of a 什么值得买 redirect page, as
// its packer writes it: the decoder function called with the packed text.
const std::string PackedPage = R"html(<html><head><script>window.x=1;</script>
<script type="text/javascript">eval(function(p,a,c,k,e,d){e=function(c){return c.toString(a)};while(c--)if(k[c])p=p.replace(new RegExp('\\b'+e(c)+'\\b','g'),k[c]);return p}('0 1=\'https%3A%2F%2Fgo.example%2Fjump%3Fto%3Dhttps%3A%2F%2Fitem.jd.com%2F100012.html\';2.3.4=1;',36,5,'var|smzdmhref|window|location|href'.split('|'),0,{}))
</script></head><body></body></html>)html";

class DirectLinkResolverTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(site.running()); }

    std::string resolve(const std::string& link) { return resolver.resolveDirectLink(link); }

    // browser is declared before resolver, so it is built first and outlives the pointer the
    // resolver holds.
    LoopbackServer site;
    RecordingBrowser browser;
    DirectLinkResolver resolver{stemSettings(), &browser};
};

// Links a rule decides without any request.
struct OfflineCase {
    const char* name;
    std::string link;
    std::string expected;
};

void PrintTo(const OfflineCase& c, std::ostream* os)
{
    *os << c.name;
}

class OfflineRule : public DirectLinkResolverTest, public testing::WithParamInterface<OfflineCase> {};

// An offline rule must decide from the link text alone: the site gets no request and the browser
// is never asked.
TEST_P(OfflineRule, ResolvesWithoutARequest)
{
    const OfflineCase& c = GetParam();
    EXPECT_EQ(resolve(c.link), c.expected);
    EXPECT_EQ(site.requestCount(), 0u);
    EXPECT_TRUE(browser.asked.empty());
}

// The 慢慢买 cases show the order: tourl beats lUrl, which beats itemid. The tourl value runs from
// the last "tourl=" to the end of the link, so "&lUrl=..." stays part of it; itemid=123 becomes
// the base plus "/item.htm?id=123".
INSTANTIATE_TEST_SUITE_P(
    Rules, OfflineRule,
    testing::Values(
        OfflineCase{"EmptyLink", "", ""},
        OfflineCase{"BaicaioUnchanged", "http://127.0.0.1:1/bco/p/9", "http://127.0.0.1:1/bco/p/9"},
        OfflineCase{"ManmanbuyLastTourlWins",
                    "http://127.0.0.1:1/mmb/r?itemid=5&tourl=https://a.test/1&tourl=https://b.test/2",
                    "https://b.test/2"},
        OfflineCase{"ManmanbuyItemId", "http://127.0.0.1:1/mmb/r?itemid=123",
                    "https://item.shop.test/item.htm?id=123"},
        OfflineCase{"ManmanbuyLurlOverItemId", "http://127.0.0.1:1/mmb/r?itemid=1&lUrl=https://c.test/3",
                    "https://c.test/3"},
        OfflineCase{"ManmanbuyTourlOverLurl", "http://127.0.0.1:1/mmb/r?tourl=https://d.test/4&lUrl=https://c.test/3",
                    "https://d.test/4&lUrl=https://c.test/3"},
        OfflineCase{"ShenmezhidemaiWithoutUnderscoreUnchanged", "http://127.0.0.1:1/smzdm/p/77",
                    "http://127.0.0.1:1/smzdm/p/77"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DirectLinkResolverTest, ManmanbuyPageIsReadWithoutFollowingItsRedirect)
{
    // The 302's Location points at a path with no reply; the target must come from the tourl in
    // this response's own body.
    site.reply("/mmb/go/1", 302, "<a href=\"https://x.test/?tourl=https://item.jd.com/8.html\">", "text/html",
               {{"Location", site.url("/elsewhere")}});
    site.reply("/mmb/go/2", 200, "<html>no target</html>");

    EXPECT_EQ(resolve(site.url("/mmb/go/1")), "https://item.jd.com/8.html");
    // A page with no tourl gives back the link itself; exactly two requests prove the redirect was
    // never followed.
    EXPECT_EQ(resolve(site.url("/mmb/go/2")), site.url("/mmb/go/2"));

    const auto requests = site.requests();
    ASSERT_EQ(requests.size(), 2u);
    for (const auto& request : requests)
        EXPECT_EQ(request.header("User-Agent"), MobileAgent);
    EXPECT_EQ(requests[0].path, "/mmb/go/1");
}

struct PageCase {
    const char* name;
    std::string body;
    // "LINK" stands for whatever link the test builds, since the port is known only at run time.
    std::string expected; // "LINK" for the link itself
};

void PrintTo(const PageCase& c, std::ostream* os)
{
    *os << c.name;
}

class ZhizhizhiRule : public DirectLinkResolverTest, public testing::WithParamInterface<PageCase> {};

TEST_P(ZhizhizhiRule, CutsTheTargetFromThePageAfterItsRedirects)
{
    // 值值值 pages are followed through their redirect, so two requests are made and the last one
    // still carries the mobile agent.
    site.reply("/zzz/go/1", 302, "", "text/html", {{"Location", "/zzz/page/1"}});
    site.reply("/zzz/page/1", 200, GetParam().body);
    const std::string link = site.url("/zzz/go/1");

    const std::string expected = GetParam().expected == "LINK" ? link : GetParam().expected;
    EXPECT_EQ(resolve(link), expected);
    ASSERT_EQ(site.requestCount(), 2u);
    EXPECT_EQ(site.lastRequest().header("User-Agent"), MobileAgent);
}

// In rdsurl the address starts at its last "http", so a wrapper holding a second address yields
// the inner one. An rdsurl with no usable address falls back to the refresh URL; with neither, the
// link comes back.
INSTANTIATE_TEST_SUITE_P(
    Pages, ZhizhizhiRule,
    testing::Values(
        PageCase{"RdsurlWithTwoAddressesGivesTheSecond",
                 "<script>var rdsurl='https://t.example/r?u=https://detail.tmall.com/item.htm?id=9&a=1';</script>",
                 "https://detail.tmall.com/item.htm?id=9&a=1"},
        PageCase{"RefreshAddress", "<meta http-equiv=\"refresh\" content=\"0;URL=https://item.jd.com/5.html\">",
                 "https://item.jd.com/5.html"},
        PageCase{"RdsurlWithoutHttpFallsBackToRefresh",
                 "rdsurl='/local/path'; <meta content=\"0;URL=https://item.jd.com/6.html\">",
                 "https://item.jd.com/6.html"},
        PageCase{"RdsurlEndingInHttpIsNoAddress", "rdsurl='xhttp';", "LINK"},
        PageCase{"NeitherGivesTheLink", "<html>nothing</html>", "LINK"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DirectLinkResolverTest, JuchaozhiFollowsTheBuyButton)
{
    // The followed href sits between the "扫码购买 去看看" text and the "扫码购买按钮" text; its class does not
    // matter.
    site.reply("/jcz/deal/1", 200,
               "<div>扫码购买 去看看 <a class=\"b\" href=\"" + site.url("/jump/1")
                   + "\">去购买</a> 扫码购买按钮</div>",
               "text/html; charset=utf-8");
    site.reply("/jump/1", 200, "<meta http-equiv=\"refresh\" content=\"0;URL=https://item.jd.com/3.html\">");
    site.reply("/jcz/deal/2", 200,
               "<div>扫码购买 去看看 <a href=\"" + site.url("/jump/2") + "\">x</a>扫码购买按钮</div>");
    site.reply("/jump/2", 200, "<html>nowhere</html>");

    EXPECT_EQ(resolve(site.url("/jcz/deal/1")), "https://item.jd.com/3.html");
    // When the jump page names no target, the jump address itself comes back, not the deal link.
    EXPECT_EQ(resolve(site.url("/jcz/deal/2")), site.url("/jump/2"));
    EXPECT_EQ(site.requests()[1].header("User-Agent"), MobileAgent);
}

TEST_F(DirectLinkResolverTest, JuchaozhiWithoutTheBuyButtonGivesTheLink)
{
    // The closing button text is absent here, so only the deal page is fetched and the link comes
    // back unchanged.
    site.reply("/jcz/deal/3", 200, "<a href=\"https://item.jd.com/1.html\">扫码购买 去看看</a>");
    EXPECT_EQ(resolve(site.url("/jcz/deal/3")), site.url("/jcz/deal/3"));
    EXPECT_EQ(site.requestCount(), 1u);
}

TEST_F(DirectLinkResolverTest, JuchaozhiSchemeRelativeButtonTakesHttps)
{
    // The https request to the plain loopback server fails, so the address
    // built from the button is what comes back.
    const std::string target = "//127.0.0.1:" + std::to_string(site.port()) + "/jump/9";
    site.reply("/jcz/deal/4", 200, "扫码购买 去看看<a href=\"" + target + "\">扫码购买按钮");
    // A scheme-relative href gets "https:" in front; that request cannot reach the plain-HTTP
    // server, so the built address is returned.
    EXPECT_EQ(resolve(site.url("/jcz/deal/4")), "https:" + target);
}

TEST_F(DirectLinkResolverTest, ShenmezhidemaiScriptGivesTheLastAddressInIt)
{
    site.reply("/smzdm/p_1", 200, PackedPage);
    // A link whose path holds "_" is fetched and its packed script run; the last address in the
    // script, after decoding, is the result.
    EXPECT_EQ(resolve(site.url("/smzdm/p_1")), "https://item.jd.com/100012.html");
    // The script rule alone takes links without "_" too.
    site.reply("/smzdm/p/2", 200, PackedPage);
    EXPECT_EQ(resolver.resolveScriptLink(site.url("/smzdm/p/2")), "https://item.jd.com/100012.html");
    // The page is fetched with a plain GET.
    EXPECT_EQ(site.lastRequest().method, "GET");
}

TEST_F(DirectLinkResolverTest, ShenmezhidemaiPageIsNotFollowedPastItsRedirect)
{
    site.reply("/smzdm/go_1", 302, "", "text/html", {{"Location", "/smzdm/target_1"}});
    site.reply("/smzdm/target_1", 200, PackedPage);
    // The 302 is not followed, so the packed page behind it is never read and one request gives
    // back the link.
    EXPECT_EQ(resolve(site.url("/smzdm/go_1")), site.url("/smzdm/go_1"));
    EXPECT_EQ(site.requestCount(), 1u);
}

class HostileScript : public DirectLinkResolverTest, public testing::WithParamInterface<PageCase> {};

// Every hostile page comes back with the link, within the evaluator's time
// limit; the guard only keeps a hang from stalling the whole run.
TEST_P(HostileScript, GivesTheLink)
{
    // The expected field goes unused: every page here must give back the link itself.
    site.reply("/smzdm/h_1", 200, GetParam().body);
    const std::string link = site.url("/smzdm/h_1");
    // resolveScriptLink runs on its own thread so a hang fails the assertion at 60 s instead of
    // blocking the suite.
    auto result = std::async(std::launch::async, [&] { return resolver.resolveScriptLink(link); });
    ASSERT_EQ(result.wait_for(60s), std::future_status::ready);
    EXPECT_EQ(result.get(), link);
}

// Cases: scripts that loop without end, grow a string without end, throw, call require, fail to
// parse, or yield a target without "http", plus a page with no script.
INSTANTIATE_TEST_SUITE_P(
    Pages, HostileScript,
    testing::Values(
        PageCase{"EndlessLoop", "<script>eval(function(){for(;;){}}())</script>", ""},
        PageCase{"DoublingString",
                 "<script>eval(function(){var s=\"smzdmhref='http\";for(;;)s+=s;return s}())</script>", ""},
        PageCase{"Throws", "<script>eval(function(){throw new Error('no')}())</script>", ""},
        PageCase{"HostObjects", "<script>eval(require('fs').readFileSync('/etc/passwd'))</script>", ""},
        PageCase{"DoesNotParse", "<script>eval(function({)</script>", ""},
        PageCase{"TargetWithoutHttp", "<script>eval(\"smzdmhref='%2Flocal%2Fpath'\")</script>", ""},
        PageCase{"NoScript", "<html>gone</html>", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DirectLinkResolverTest, ScriptsOfOnePageDoNotReachTheNext)
{
    // This script replaces String.prototype.replace; the next page still decodes, so each
    // evaluation starts in a fresh environment.
    site.reply("/smzdm/a_1", 200,
               "<script>eval(function(){String.prototype.replace=function(){return 'x'};return ''}())</script>");
    site.reply("/smzdm/b_1", 200, PackedPage);
    EXPECT_EQ(resolve(site.url("/smzdm/a_1")), site.url("/smzdm/a_1"));
    EXPECT_EQ(resolve(site.url("/smzdm/b_1")), "https://item.jd.com/100012.html");
}

TEST_F(DirectLinkResolverTest, ScriptLinksResolveOnSeveralThreadsAtOnce)
{
    // Four threads resolve the same page at once and each must get the same decoded address.
    site.reply("/smzdm/t_1", 200, PackedPage);
    std::vector<std::future<std::string>> results;
    for (int i = 0; i < 4; ++i)
        results.push_back(std::async(std::launch::async, [&] { return resolve(site.url("/smzdm/t_1")); }));
    for (auto& result : results)
        EXPECT_EQ(result.get(), "https://item.jd.com/100012.html");
}

TEST_F(DirectLinkResolverTest, OtherSitesGoToTheHiddenBrowser)
{
    // A link matching no site stem goes to the hidden browser, and its answer is passed on as is,
    // even when empty.
    EXPECT_EQ(resolve("https://www.other.test/go/1"), "https://item.taobao.com/found");
    browser.answer = "";
    EXPECT_EQ(resolve("https://www.other.test/go/2"), "");
    EXPECT_EQ(browser.asked, (std::vector<std::string>{"https://www.other.test/go/1", "https://www.other.test/go/2"}));

    // With no browser, such a link comes back unchanged.
    const DirectLinkResolver withoutBrowser(stemSettings());
    EXPECT_EQ(withoutBrowser.resolveDirectLink("https://www.other.test/go/3"), "https://www.other.test/go/3");
}

TEST(DirectLinkResolver, AStemThatIsNotSetMatchesNothing)
{
    RecordingBrowser browser;
    // Only 白菜哦 has a stem here, so "mmb" in the path matches no rule and the link goes to the
    // browser, and holdsSiteStem is false for the unset 慢慢买.
    const DirectLinkResolver resolver(settings::Settings::parse("[Settings]\nSiteDomainStems=白菜哦=/bco/\n"),
                                      &browser);
    EXPECT_EQ(resolver.resolveDirectLink("https://www.other.test/mmb?itemid=1"), "https://item.taobao.com/found");
    EXPECT_FALSE(resolver.holdsSiteStem("anything", "慢慢买"));
}

} // namespace
} // namespace tessaro::links::direct_link_resolver_test
