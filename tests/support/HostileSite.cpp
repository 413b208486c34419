/*
 * Builds result pages in six deal-site layouts with a chosen number of entries and serves them
 * from one loopback server. Each page is a site's head, a run of bare entry markers, then one
 * marker plus filled-in deal markup for each deal numbered from 1, then the tail. Paths under
 * /pic/ get a small fixed picture reply and every other path gets the page last served; the
 * request log is split into page and picture counts by the same path rule.
 */
#include "support/HostileSite.h"

#include <algorithm>

namespace tessaro::test {

namespace {

// One site's page: what comes before the entries, the entry marker, one
// deal's markup after its marker (with {{N}} and {{HOST}} to fill in), and
// what ends the page.
struct PageLayout {
    std::string_view head;
    // Each deal's markup continues straight after its marker, so in several layouts `deal` begins
    // in the middle of a tag.
    std::string_view marker;
    std::string_view deal;
    std::string_view tail;
};

// The marker is an attribute name and the deal text begins with its value, so marker plus deal
// reads data-position="N"> and so on.
constexpr PageLayout Shenmezhidemai{
    "<html><body><ul id=\"feed-main-list\">\n",
    "data-position",
    "=\"{{N}}\"><a href=\"http://{{HOST}}/p/{{N}}/\" title=\"deal {{N}}\">deal {{N}}</a>"
    "<img src=\"//{{HOST}}/pic/{{N}}.jpg\"><div class=\"z-highlight\">9.9元</div>"
    "<span class=\"feed-block-extras\">05-12 10:30 <span>京东</span></span>"
    "<div class=\"feed-link-btn-inner\"><a href=\"http://{{HOST}}/go/{{N}}/\">直达链接</a></div></li>\n",
    "</ul><div class=\"pagenation-list\"></div></body></html>\n",
};

constexpr PageLayout Baicaio{
    "<html><body><!--右边列表start-->\n",
    "瀑布流样式start--",
    "><a href=\"http://{{HOST}}/p/{{N}}.html\" title=\"deal {{N}}\"><img src=\"http://{{HOST}}/pic/{{N}}.jpg\"></a>"
    "<div class=\"fc-red price layui-elip\">9.9</div><a class=\"fl hover-underline\">京东</a>"
    "<span class=\"fr font-10\">05-12 10:30</span><a>查看详情</a><a href=\"goto/{{N}}\">去购买</a>\n",
    "<!--右边内容end--></body></html>\n",
};

constexpr PageLayout Meidebi{
    "<html><body><a>全部优惠</a><ul>\n",
    "<div class=\"fl pic ct-img",
    "\"><a href=\"http://{{HOST}}/youhui/{{N}}.html\"><img src=\"//{{HOST}}/pic/{{N}}.jpg\" alt=\"deal {{N}}\" /></a>"
    "<span class=\"red price\">9.9</span><p class=\"desc\">d</p><span class=\"createtime\">05-12 10:30</span>"
    "<span class=\"gray9\"><a>京东</a></span><a>阅读全文</a><a href=\"//{{HOST}}/out/{{N}}\">直达链接</a></li>\n",
    "</ul><a>查看更多</a></body></html>\n",
};

// The list's last piece is what follows it, so the page ends in one more marker.
constexpr PageLayout Manmanbuy{
    "<html><body><div>查看是否有货</div>\n",
    "<div class=\"clear",
    "\"><a href=\"/disSitePro.aspx?id={{N}}\"><img src=\"//{{HOST}}/pic/{{N}}.jpg\" /></a>"
    "<p class=\"t\">05-12 10:30</p><a onclick=\"uploadEvent('deal {{N}}','{{N}}','京东','x','s','¥ 9.9');\">去看看</a>\n",
    "<div class=\"clear\"></div><div>您的联系方式</div></body></html>\n",
};

constexpr PageLayout Zhizhizhi{
    "<html><body><span>“x”的结果</span><div>\n",
    "post_item_img",
    "\"><a href=\"http://{{HOST}}/{{N}}.html\"><img src=\"http://{{HOST}}/pic/{{N}}.jpg\" alt=\"deal {{N}}\"></a>"
    "<span class=\"dprice\">9.9</span><div class=\"excerpt_text\">d</div><span class=\"date\">05-12 10:30</span>"
    "<span class=\"tag\">京东</span><a class=\"get_deal_go dib\" href=\"http://{{HOST}}/go/{{N}}\">去购买</a>\n",
    "</div></body></html>\n",
};

constexpr PageLayout Juchaozhi{
    "<html><body><div class=\"art-list box-cont\">\n",
    "<div class=\"art\"",
    "><a href=\"//{{HOST}}/deal/{{N}}.html\" class=\"txt\">deal {{N}}</a><img src=\"//{{HOST}}/pic/{{N}}.jpg\">"
    "<span class=\"red\">9.9</span><span class=\"time\">05-12 10:30</span><a class=\"fc-blue\">京东</a></div>\n",
    "<!-- 爆料列表 end --></div></body></html>\n",
};

// Juchaozhi falls out of the switch to the return below it, so the function returns a layout for
// every value, including one outside the enum.
const PageLayout& layoutOf(HostilePageSite site)
{
    switch (site) {
    case HostilePageSite::Shenmezhidemai:
        return Shenmezhidemai;
    case HostilePageSite::Baicaio:
        return Baicaio;
    case HostilePageSite::Meidebi:
        return Meidebi;
    case HostilePageSite::Manmanbuy:
        return Manmanbuy;
    case HostilePageSite::Zhizhizhi:
        return Zhizhizhi;
    case HostilePageSite::Juchaozhi:
        break;
    }
    return Juchaozhi;
}

void appendFilled(std::string& out, std::string_view pattern, const std::string& n, const std::string& host)
{
    for (;;) {
        // Patterns may hold only {{N}} and {{HOST}}: a hole that is not {{N}} is replaced by the
        // host and its first 8 characters dropped (5 is the length of {{N}}, 8 of {{HOST}}).
        const std::size_t hole = pattern.find("{{");
        if (hole == std::string_view::npos)
            break;
        out.append(pattern.substr(0, hole));
        if (pattern.substr(hole).starts_with("{{N}}")) {
            out += n;
            pattern.remove_prefix(hole + 5);
        } else {
            out += host; // {{HOST}}
            pattern.remove_prefix(hole + 8);
        }
    }
    // Text after the last hole is copied unchanged.
    out.append(pattern);
}

} // namespace

std::string hostileDealTitle(std::size_t n)
{
    return "deal " + std::to_string(n);
}

std::string hostileResultPage(HostilePageSite site, const HostileEntries& entries)
{
    const PageLayout& layout = layoutOf(site);
    std::string page(layout.head);
    // Reserves an estimate of the page size up front, so a page with many deals is not reallocated
    // again and again; per deal it allows marker, markup, two host texts and 16 more bytes. It is
    // only a guess: a longer page still grows.
    page.reserve(layout.head.size() + entries.emptyMarkers * layout.marker.size()
                 + entries.deals * (layout.marker.size() + layout.deal.size() + 2 * entries.host.size() + 16)
                 + layout.tail.size());
    // All empty markers come before any deal; emptyMarkers=2 and deals=1 give head, marker,
    // marker, marker with deal 1, tail.
    for (std::size_t i = 0; i < entries.emptyMarkers; ++i)
        page += layout.marker;
    // Numbering starts at 1, so in the Shenmezhidemai layout deal n links to /p/n/ and its picture
    // is /pic/n.jpg.
    for (std::size_t n = 1; n <= entries.deals; ++n) {
        page += layout.marker;
        appendFilled(page, layout.deal, std::to_string(n), entries.host);
    }
    page += layout.tail;
    return page;
}

HostileSite::HostileSite()
{
    server_.route("/pic/.*", [](const httplib::Request&, httplib::Response& response) {
        // Every picture path gets the same three bytes.
        response.set_content("PIC", "image/jpeg");
    });
}

std::string HostileSite::host() const
{
    return "127.0.0.1:" + std::to_string(server_.port());
}

void HostileSite::servePage(std::string page)
{
    // The negative lookahead matches every path not starting with pic/, so this page and the
    // picture route never claim the same request.
    server_.reply("/(?!pic/).*", 200, std::move(page), "text/html; charset=utf-8");
}

std::size_t HostileSite::pageRequests() const
{
    const auto requests = server_.requests();
    // Anything not under /pic/ counts as a page request, matching the split between the two
    // routes.
    return static_cast<std::size_t>(std::count_if(requests.begin(), requests.end(), [](const RecordedRequest& r) {
        return !r.path.starts_with("/pic/");
    }));
}

std::size_t HostileSite::pictureRequests() const
{
    // requestCount() and requests() are read separately, so the difference is exact only when no
    // request arrives during the call.
    return server_.requestCount() - pageRequests();
}

std::string HostileSite::settingsText(std::string_view hostKey) const
{
    // Names only the one key given, pointed at this server's base URL.
    return "[Settings]\n" + std::string(hostKey) + "=" + server_.baseUrl() + "\n";
}

std::vector<std::string> unusableHostValues(const std::string& host)
{
    // The host name without its port; with no colon, find gives npos and substr keeps the whole
    // text.
    const std::string name = host.substr(0, host.find(':'));
    return {
        "http://" + name + ":99999",
        "http://" + name + ":0",
        "javascript:alert(1)",
        "file:///etc",
        "ftp://" + host,
        "user@" + host,
        "http://" + host + "/search",
    };
}

} // namespace tessaro::test
