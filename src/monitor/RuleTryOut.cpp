/*
 * Tries a monitor rule on the service's past deals. tryRuleOnPastDeals finds the service, fetches
 * and parses the deals, and hands them to tryRule, which applies the monitoring pass's matching to
 * each deal. tryOutText words the result, and tryMonitorEntry runs all this for the selected row
 * and shows it in a message box. Any fetch or parse failure comes back as a RuleTryOut with
 * fetched false and a problem text.
 */
#include "monitor/RuleTryOut.h"

#include "controls/MainWindowControls.h"
#include "controls/UiDispatcher.h"
#include "monitor/DealFeed.h"
#include "client/AddressRoot.h"
#include "client/ServiceAccess.h"
#include "client/ServiceClient.h"
#include "client/ServiceEndpoints.h"
#include "util/http/HttpClient.h"
#include "util/text/Charset.h"

namespace tessaro::monitor {

RuleTryOut tryRule(const controls::ReportRow& row, const DealFeed& deals)
{
    RuleTryOut result;
    result.fetched = true;
    RuleView rule = RuleView::of(row);
    // The rule is forced active so that an unticked rule can still be tried.
    rule.active = true;
    for (std::size_t i = 0; i < deals.size(); ++i) {
        const FeedDeal deal = deals.deal(i);
        ++result.dealsTried;
        const RuleTest failed = firstFailingTest(rule, DealFacts::of(deal));
        if (failed == RuleTest::None)
            result.taken.push_back(deal);
        else if (failed != RuleTest::Words && failed != RuleTest::Ticked)
            result.failed.push_back({deal, failed, priceTestText(failed, rule, deal.priceText)});
    }
    return result;
}

std::string pastDealsAddress(std::string_view dealDataAddress, int days)
{
    const std::string root = client::addressRoot(dealDataAddress);
    // With no host in the address, there is no place to ask, and the caller turns that into a
    // problem.
    if (root.empty())
        return {};
    return root + std::string(client::ServiceEndpoints::pastDeals) + "?days=" + std::to_string(days);
}

RuleTryOut tryRuleOnPastDeals(client::ServiceClient& service, const controls::ReportRow& rule, int days,
                              std::stop_token stop)
{
    // Discovery runs only when no address is known, and it honours the same stop token.
    if (service.dealDataAddress().empty())
        service.discoverService(client::FallbackSet::BackupHost, stop);
    const std::string address = pastDealsAddress(service.dealDataAddress(), days);
    RuleTryOut failed;
    if (address.empty()) {
        failed.problem = "no service address is known";
        return failed;
    }
    util::DataOptions options;
    options.extraHeaders = service.authorization(address);
    const util::DataReply reply = util::fetchData(address, options, stop);
    // A status of 0 is taken to mean no reply came.
    if (reply.statusCode == 0) {
        failed.problem = "the service could not be reached";
        return failed;
    }
    // Checked before the generic status test, so a refused key shows its own notice rather than
    // the HTTP code.
    if (client::refusedForKey(reply.statusCode)) {
        failed.problem = std::string(client::KeyRefusedNotice);
        return failed;
    }
    if (reply.statusCode != 200) {
        failed.problem = "the service gave no past deals (HTTP " + std::to_string(reply.statusCode) + ")";
        return failed;
    }
    // The body is converted from UTF-8 before DealFeed reads it; an unreadable feed gives nullopt.
    const std::optional<DealFeed> deals = DealFeed::fromReply(util::utf8ToText(reply.body));
    if (!deals) {
        failed.problem = "the service's past deals could not be read";
        return failed;
    }
    return tryRule(rule, *deals);
}

namespace {

constexpr std::string_view TryOutTitle = "试一试";

// The deal's title and price text, or in place of the price text how it
// was read against the bound it failed.
std::string dealLine(const FeedDeal& deal, std::string_view priceReading = {})
{
    std::string line = deal.title;
    // A non-empty priceReading replaces the deal's price text, which is how a failed price test
    // shows the reading it failed on.
    const std::string_view price = priceReading.empty() ? std::string_view(deal.priceText) : priceReading;
    if (!price.empty())
        line.append("  ").append(price);
    return line;
}

} // namespace

std::string tryOutText(const RuleTryOut& tried, int days, std::size_t maxListed)
{
    std::string text =
        "过去 " + std::to_string(days) + " 天的 " + std::to_string(tried.dealsTried) + " 条优惠信息中：\n\n";
    text += "会提醒 " + std::to_string(tried.taken.size()) + " 条";
    text += tried.taken.empty() ? "。\n" : "：\n";
    // Each list is cut at maxListed: with 25 taken and the default of 20, 20 are listed, then "另有
    // 5 条".
    for (std::size_t i = 0; i < tried.taken.size() && i < maxListed; ++i)
        text += "  " + dealLine(tried.taken[i]) + "\n";
    if (tried.taken.size() > maxListed)
        text += "  ……另有 " + std::to_string(tried.taken.size() - maxListed) + " 条\n";
    text += "\n含关键词但未通过 " + std::to_string(tried.failed.size()) + " 条";
    text += tried.failed.empty() ? "。\n" : "：\n";
    for (std::size_t i = 0; i < tried.failed.size() && i < maxListed; ++i)
        text += "  [" + std::string(ruleTestName(tried.failed[i].test)) + "] "
              + dealLine(tried.failed[i].deal, tried.failed[i].priceReading) + "\n";
    if (tried.failed.size() > maxListed)
        text += "  ……另有 " + std::to_string(tried.failed.size() - maxListed) + " 条\n";
    return text;
}

void tryMonitorEntry(controls::ControlState& controls, controls::UiDispatcher& ui, client::ServiceClient& service)
{
    const int selected = controls.selectedRow(controls::MonitorReportList);
    const std::vector<controls::ReportRow> rows = controls.rows(controls::MonitorReportList);
    if (selected < 0 || static_cast<std::size_t>(selected) >= rows.size()) {
        ui.messageBox("请先在监控列表中选中一条规则。", TryOutTitle, controls::MessageBoxButtons::Ok);
        return;
    }
    const controls::ReportRow rule = rows[static_cast<std::size_t>(selected)];
    RuleTryOut tried;
    // The fetch runs while the window keeps handling events, writing into tried through the
    // reference capture; it uses a default stop token.
    ui.runWhileHandlingEvents([&] { tried = tryRuleOnPastDeals(service, rule, WindowTryOutDays); });
    if (!tried.fetched) {
        // The problem text is not shown; any fetch failure gets this one message.
        ui.messageBox("没有取到过去的优惠信息，请稍后再试。", TryOutTitle, controls::MessageBoxButtons::Ok);
        return;
    }
    ui.messageBox(tryOutText(tried, WindowTryOutDays), TryOutTitle, controls::MessageBoxButtons::Ok);
}

} // namespace tessaro::monitor
