/*
 * Registers the routes of six deal sites on a DealSiteServer's TLS and plain servers, answering
 * each with a fixture page the server reads, and builds the settings text that points a program at
 * them. The search route on "/" picks one of three pages by query, the deal-page route calls the
 * test's hook before it replies, and /pic/NAME on both servers asks the Pictures callback. The
 * route lambdas capture the DealSiteServer by reference, so it must outlive every request these
 * routes answer.
 */
#include "support/SixDealSites.h"

#include <iconv.h>

#include <utility>

namespace tessaro::test {

namespace {

// The fixture pages are UTF-8; 慢慢买 serves GBK bytes and names its charset
// only inside the page. (The support library converts with iconv itself so it
// does not depend on the product code it tests.)
std::string toGb18030(const std::string& text)
{
    // If iconv cannot be opened, the text is returned unchanged as UTF-8 bytes.
    iconv_t cd = iconv_open("GB18030", "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1))
        return text;
    // The buffer gives four output bytes per input byte plus four, so a 10-byte input gets 44
    // bytes; the resize below trims it to what iconv wrote.
    std::string out(text.size() * 4 + 4, '\0');
    char* in = const_cast<char*>(text.data());
    std::size_t inLeft = text.size();
    char* outPtr = out.data();
    std::size_t outLeft = out.size();
    iconv(cd, &in, &inLeft, &outPtr, &outLeft);
    iconv_close(cd);
    // outLeft counts the bytes iconv left unwritten, so subtracting it keeps only the converted
    // output.
    out.resize(out.size() - outLeft);
    return out;
}

} // namespace

SixDealSites::SixDealSites(DealSiteServer& sites, Pictures pictures, DealPageHook onDealPage) : sites_(sites)
{
    // 什么值得买 and 值值值 both search on "/", told apart by their query.
    sites.tls().route("/", [&sites](const httplib::Request& request, httplib::Response& response) {
        std::string page;
        // A query carrying s_type gets the other site's search page; otherwise p of "1" or "2"
        // picks a result page, and any other p, or none, gets the empty result page.
        if (request.has_param("s_type"))
            page = "zhizhizhi/search.html";
        else if (const std::string p = request.get_param_value("p"); p == "1" || p == "2")
            page = "shenmezhidemai/results-" + p + ".html";
        else
            page = "shenmezhidemai/results-none.html";
        response.set_content(sites.fixture(page), "text/html; charset=utf-8");
    });
    sites.tls().route(R"(/p/(\d+)/)", [&sites, onDealPage = std::move(onDealPage)](const httplib::Request& request,
                                                                                   httplib::Response& response) {
        // matches[1] is the digit group of the path, so /p/1008/ gives "1008".
        const std::string id = request.matches[1];
        // The hook runs before the reply is set, so a hook that blocks holds the response back.
        if (onDealPage)
            onDealPage(id);
        // Only these three ids have deal fixtures; any other id answers 404.
        if (id == "1001" || id == "1008" || id == "1009")
            response.set_content(sites.fixture("shenmezhidemai/deal-" + id + ".html"), "text/html; charset=utf-8");
        else
            response.status = 404;
    });
    sites.serveFixture(sites.tls(), "/search-index", "baicaio/search.html");
    sites.serveFixture(sites.tls(), "/Search", "meidebi/search.html");
    sites.serveFixture(sites.tls(), "/index_search.jsp/index_search.jsp", "juchaozhi/results.html");
    // The page is converted once, here at construction, and its content type names no charset, so
    // the client must find it inside the page.
    sites.plain().reply("/Default.aspx", 200, toGb18030(sites.fixture("manmanbuy/results.html")), "text/html");
    for (LoopbackServer* server : {&sites.tls(), &sites.plain()}) {
        // Each server's route gets its own copy of the Pictures callback; an empty callback or a
        // nullopt result answers 404.
        server->route("/pic/(.+)", [pictures](const httplib::Request& request, httplib::Response& response) {
            const std::optional<std::string> bytes = pictures ? pictures(request.matches[1]) : std::nullopt;
            if (bytes)
                response.set_content(*bytes, "image/jpeg");
            else
                response.status = 404;
        });
    }
}

std::string SixDealSites::settingsText() const
{
    // Appends the shared authority's CA file so the program trusts the TLS server's certificate.
    return sites_.settingsText() + "TlsCaFile=" + DealSiteServer::sharedAuthority().caCertificate().string() + "\n";
}

} // namespace tessaro::test
