#include "links/DirectLinkResolver.h"

#include "links/HiddenBrowser.h"
#include "util/http/HttpClient.h"
#include "util/script/ScriptEvaluator.h"
#include "util/text/Charset.h"
#include "util/text/TextCutting.h"
#include "util/text/UrlCoding.h"

#include <optional>

namespace tessaro::links {

namespace {

// The address that begins at the last "http" of `text`; empty when there is
// none, or nothing follows it, so that a caller never takes a bare "http" for
// an address and falls back instead.
std::string fromLastHttp(std::string_view text)
{
    const std::string rest = util::textRightOf(text, "http");
    return rest.empty() ? std::string() : "http" + rest;
}

std::string removeAll(std::string text, std::string_view part)
{
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at))
        text.erase(at, part.size());
    return text;
}

// A page as the deal sites' mobile pages are asked for.
std::string fetchMobilePage(const std::string& url, bool noRedirect, std::stop_token stop)
{
    util::PageOptions options;
    options.extraHeaders = DirectLinkResolver::MobileHeaderLine;
    options.noRedirect = noRedirect;
    return util::fetchPage(url, options, stop).text;
}

// Script engines belong to the thread that made them: one per calling thread,
// made fresh for every page so that nothing one page's script leaves behind
// reaches the next.
util::ScriptEvaluator& threadEvaluator()
{
    thread_local std::optional<util::ScriptEvaluator> evaluator;
    if (evaluator)
        evaluator->reset();
    else
        evaluator.emplace();
    return *evaluator;
}

} // namespace

DirectLinkResolver::DirectLinkResolver(const settings::Settings& settings, HiddenBrowser* browser)
    : settings_(settings), browser_(browser)
{
}

bool DirectLinkResolver::holdsSiteStem(const std::string& link, std::string_view siteName) const
{
    const std::string stem = settings_.siteDomainStem(siteName);
    return !stem.empty() && util::containsText(link, stem);
}

std::string DirectLinkResolver::resolveDirectLink(const std::string& link, std::stop_token stop) const
{
    if (link.empty())
        return {};
    if (holdsSiteStem(link, "白菜哦"))
        return link;
    if (holdsSiteStem(link, "慢慢买"))
        return resolveManmanbuy(link, stop);
    if (holdsSiteStem(link, "值值值"))
        return resolveZhizhizhi(link, stop);
    if (holdsSiteStem(link, "聚超值"))
        return resolveJuchaozhi(link, stop);
    if (holdsSiteStem(link, "什么值得买"))
        return util::containsText(link, "_") ? resolveScriptLink(link, stop) : link;
    return browser_ ? browser_->resolve(link, stop) : link;
}

std::string DirectLinkResolver::resolveManmanbuy(const std::string& link, std::stop_token stop) const
{
    // The target is often a parameter of the link itself; a later parameter
    // wins over an earlier one.
    std::string q;
    if (util::containsText(link, "itemid="))
        q = settings_.taobaoItemPageBase().root() + "/item.htm?id=" + util::textRightOf(link, "itemid=");
    if (util::containsText(link, "lUrl="))
        q = util::textRightOf(link, "lUrl=");
    if (util::containsText(link, "tourl="))
        q = util::textRightOf(link, "tourl=");
    if (q.empty())
        q = util::textBetween(fetchMobilePage(link, true, stop), "tourl=", "\"");
    return q.empty() ? link : q;
}

std::string DirectLinkResolver::resolveZhizhizhi(const std::string& link, std::stop_token stop) const
{
    const std::string body = fetchMobilePage(link, false, stop);
    if (std::string target = fromLastHttp(util::textBetween(body, "rdsurl='", "'")); !target.empty())
        return target;
    const std::string q = util::textBetween(body, "URL=", "\"");
    return q.empty() ? link : q;
}

std::string DirectLinkResolver::resolveJuchaozhi(const std::string& link, std::stop_token stop) const
{
    const std::string text = util::utf8ToText(util::fetchData(link, {}, stop).body);
    std::string s = util::textBetween(util::textBetween(text, "扫码购买 去看看", "扫码购买按钮"), "href=\"", "\"");
    if (s.empty())
        return link;
    if (!util::containsText(s, "http"))
        s = "https:" + s;
    const std::string q = util::textBetween(fetchMobilePage(s, false, stop), "URL=", "\"");
    return q.empty() ? s : q;
}

std::string DirectLinkResolver::resolveScriptLink(const std::string& link, std::stop_token stop) const
{
    util::DataOptions options;
    options.methodCode = util::Get;
    options.noRedirect = true;
    const std::string body = util::bytesToText(util::fetchData(link, options, stop).body);

    // The page unpacks the shop address with eval(...); evaluating the
    // argument instead gives the unpacked script as text.
    const std::string expression = removeAll(util::textBetween(body, "eval", "</script>"), "eval");
    if (expression.empty())
        return link;
    const std::string result = threadEvaluator().evaluate(expression);
    const std::string target = util::textBetween(result, "smzdmhref='", "'");
    if (target.empty())
        return link;
    const std::string address = fromLastHttp(util::urlDecode(target));
    return address.empty() ? link : address;
}

} // namespace tessaro::links
