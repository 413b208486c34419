#include "monitor/RuleTryOut.h"

#include "monitor/DealFeed.h"
#include "service/ServiceClient.h"
#include "service/ServiceEndpoints.h"
#include "util/http/HttpClient.h"
#include "util/text/Charset.h"

namespace tessaro::monitor {

RuleTryOut tryRule(const app::ReportRow& row, const DealFeed& deals)
{
    RuleTryOut result;
    result.fetched = true;
    RuleView rule = RuleView::of(row);
    rule.active = true;
    for (std::size_t i = 0; i < deals.size(); ++i) {
        const FeedDeal deal = deals.deal(i);
        ++result.dealsTried;
        const RuleTest failed = firstFailingTest(rule, DealFacts::of(deal));
        if (failed == RuleTest::None)
            result.taken.push_back(deal);
        else if (failed != RuleTest::Words && failed != RuleTest::Ticked)
            result.failed.push_back({deal, failed});
    }
    return result;
}

std::string pastDealsAddress(std::string_view dealDataAddress, int days)
{
    const std::size_t scheme = dealDataAddress.find("://");
    if (scheme == std::string_view::npos || scheme == 0)
        return {};
    const std::size_t path = dealDataAddress.find_first_of("/?#", scheme + 3);
    const std::string_view root = dealDataAddress.substr(0, path);
    if (root.size() == scheme + 3)
        return {};
    return std::string(root) + std::string(service::ServiceEndpoints::pastDeals) + "?days=" + std::to_string(days);
}

RuleTryOut tryRuleOnPastDeals(service::ServiceClient& service, const app::ReportRow& rule, int days,
                              std::stop_token stop)
{
    if (service.dealDataAddress().empty())
        service.discoverService(service::FallbackSet::BackupHost, stop);
    const std::string address = pastDealsAddress(service.dealDataAddress(), days);
    RuleTryOut failed;
    if (address.empty()) {
        failed.problem = "no service address is known";
        return failed;
    }
    const util::DataReply reply = util::fetchData(address, {}, stop);
    if (reply.statusCode == 0) {
        failed.problem = "the service could not be reached";
        return failed;
    }
    if (reply.statusCode != 200) {
        failed.problem = "the service gave no past deals (HTTP " + std::to_string(reply.statusCode) + ")";
        return failed;
    }
    const std::optional<DealFeed> deals = DealFeed::fromReply(util::utf8ToText(reply.body));
    if (!deals) {
        failed.problem = "the service's past deals could not be read";
        return failed;
    }
    return tryRule(rule, *deals);
}

} // namespace tessaro::monitor
