#include "monitor/MonitorCycle.h"

#include "client/ServiceAccess.h"

#include "platform/AtomicFile.h"
#include "controls/ControlState.h"
#include "controls/MainWindowControls.h"
#include "controls/UiDispatcher.h"
#include "links/DirectLinkResolver.h"
#include "monitor/DealFeed.h"
#include "monitor/DealMatching.h"
#include "monitor/FeedDealCard.h"
#include "monitor/ItemRepeats.h"
#include "monitor/MonitorAlert.h"
#include "monitor/MonitorEntry.h"
#include "monitor/MonitorList.h"
#include "monitor/PushHold.h"
#include "monitor/MonitorUpload.h"
#include "search/HandoverSlot.h"
#include "search/ResultTable.h"
#include "client/LinkConversion.h"
#include "client/ServiceAccess.h"
#include "client/ServiceClient.h"
#include "util/http/HttpClient.h"
#include "util/text/Charset.h"
#include "util/text/TextCutting.h"

#include <algorithm>
#include <fstream>
#include <utility>

namespace tessaro::monitor {

namespace {

constexpr std::int64_t StartUpGraceMs = 5000;
// The newest deals a pass reads from one feed, as a result page holds at
// most 500.
constexpr std::size_t MaxDealsPerPass = 500;
// A deal's picture larger than this is not shown; the card keeps its
// stand-in.
constexpr std::size_t MaxPictureBytes = std::size_t{5} << 20;
// The deals of a feed a pass reads for the other sites an item was seen on:
// the new ones and those of earlier passes the feed still holds.
constexpr std::size_t MaxSightedDeals = 2 * MaxDealsPerPass;

// The card's information: the other sites' posts of the item first, where
// a long description cannot hide them.
std::string cardInfo(const FeedDeal& deal, std::string_view sameItem)
{
    if (sameItem.empty())
        return deal.description;
    return deal.description.empty() ? std::string(sameItem) : std::string(sameItem) + "\n" + deal.description;
}

search::ResultRow feedDealRow(const FeedDeal& deal, std::string_view platform, int index)
{
    using search::ResultColumn;
    search::ResultRow cells;
    cells[ResultColumn::RowNumber] = std::to_string(index + 1);
    cells[ResultColumn::Title] = deal.title;
    cells[ResultColumn::Description] = deal.description;
    cells[ResultColumn::PriceText] = deal.priceText;
    cells[ResultColumn::UpdateTime] = feedTimeText(deal.updateText);
    cells[ResultColumn::PlatformText] = std::string(platform);
    cells[ResultColumn::DealLink] = deal.dealLink;
    cells[ResultColumn::DirectLink] = deal.directLink;
    for (std::size_t n = 0; n < deal.coupons.size(); ++n) {
        const std::string& coupon = deal.coupons[n];
        if (coupon.empty())
            continue;
        // The link after the last "|", the label before the first; each
        // empty when the entry has no "|".
        cells[ResultColumn::CouponUrl1 + static_cast<int>(n)] = util::textRightOf(coupon, "|");
        cells[ResultColumn::CouponText1 + static_cast<int>(n)] = util::textLeftOf(coupon, "|");
    }
    cells[ResultColumn::PictureUrl] = deal.pictureUrl;
    return cells;
}

} // namespace

MonitorCycle::MonitorCycle(Dependencies deps) : deps_(std::move(deps))
{
    if (!deps_.clock.now || !deps_.clock.wait)
        deps_.clock = MonitorClock::system();
    if (!deps_.alertedItems) {
        ownAlertedItems_ =
            std::make_unique<AlertedItems>(RepeatLimits::fromSettings(deps_.settings), std::filesystem::path());
        deps_.alertedItems = ownAlertedItems_.get();
    }
    if (!deps_.lastSeenFile.empty()) {
        std::ifstream in(deps_.lastSeenFile, std::ios::binary);
        std::string link;
        if (in && std::getline(in, link))
            lastSeenLink_ = std::move(link);
    }
}

void MonitorCycle::keepLastSeenLink(const std::string& link) const
{
    if (deps_.lastSeenFile.empty())
        return;
    // A failed write costs at most the alerts of one feed again after a
    // restart; the pass goes on.
    platform::writeFileAtomically(deps_.lastSeenFile, link + "\n", 0600);
}

MonitorCycle::PassReport MonitorCycle::runMonitorPass(std::stop_token stop, std::stop_token graceStop)
{
    if (deps_.startTime && deps_.clock.now() - *deps_.startTime < StartUpGraceMs) {
        // The whole grace, not what is left of it.
        std::stop_source either;
        std::stop_callback onStop(stop, [&either] { either.request_stop(); });
        std::stop_callback onGraceStop(graceStop, [&either] { either.request_stop(); });
        if (!deps_.clock.wait(std::chrono::milliseconds(StartUpGraceMs), either.get_token()))
            return {};
    }

    shareLocalRules(stop);
    if (deps_.pushHold)
        sendDueDigests(*deps_.pushHold, deps_.settings, stop,
                       [this](const PushDigest& digest) { tellPushFailed(digest.target); });
    if (deps_.service.dealDataAddress().empty())
        deps_.service.discoverService(client::FallbackSet::BackupHost, stop);
    const std::string address = deps_.service.dealDataAddress();
    if (address.empty()) {
        if (!stop.stop_requested())
            tell("the deal feed could not be fetched: the service named no address for it");
        return {};
    }
    util::DataOptions feedOptions;
    feedOptions.extraHeaders = deps_.service.authorization(address);
    if (deps_.service.usesEmbeddedService())
        feedOptions.timeoutSeconds = client::EmbeddedFeedTimeoutSeconds;
    util::DataReply reply = util::fetchData(address, feedOptions, stop);
    if (stop.stop_requested())
        return {};
    if (reply.statusCode == 0) {
        tell("the deal feed could not be fetched: no reply from " + address);
        return {};
    }
    // A feed runs to tens of megabytes: valid UTF-8, as it comes, is taken
    // over rather than copied, and the raw body goes before the parse.
    std::string text = util::isValidUtf8(reply.body) ? std::move(reply.body) : util::utf8ToText(reply.body);
    util::Bytes().swap(reply.body);
    if (client::refusedForKey(reply.statusCode)) {
        deps_.controls.setText(controls::MainStatusBar, FeedNeedsKeyStatus);
        tell(std::string(client::KeyRefusedNotice));
        return {};
    }
    const std::string fetched =
        reply.statusCode == 200 ? std::string() : "HTTP status " + std::to_string(reply.statusCode);
    return matchFeed(text, stop, graceStop, fetched);
}

void MonitorCycle::tell(const std::string& notice) const
{
    if (deps_.notice)
        deps_.notice(notice);
}

void MonitorCycle::tellPushFailed(std::string_view pushTarget) const
{
    tell("a push through " + std::string(pushChannel(pushTarget)) + " failed: the push service did not answer");
}

void MonitorCycle::shareLocalRules(std::stop_token stop)
{
    // A service of the program's own gathers deals only for words it knows.
    // Any other service is never told: the rules are read only for this.
    if (!deps_.service.usesEmbeddedService())
        return;
    std::string text = localRulesText(monitorEntries(deps_.controls));
    if (rulesShared_ && text == sharedRules_)
        return;
    if (deps_.service.shareLocalRules(text, stop)) {
        sharedRules_ = std::move(text);
        rulesShared_ = true;
    }
}

MonitorCycle::PassReport MonitorCycle::matchDealFeed(std::string_view reply, std::stop_token stop,
                                                     std::stop_token linkStop)
{
    return matchFeed(reply, stop, linkStop, {});
}

MonitorCycle::PassReport MonitorCycle::matchFeed(std::string_view reply, std::stop_token stop,
                                                 std::stop_token linkStop, std::string_view fetched)
{
    PassReport report;
    // The pass's rows belong to the search generation it began in: once a
    // search clears the table, the table refuses them (no card then, but the
    // alerts still go out), as it refuses the rows of a stopped search.
    const search::ResultTable::Generation generation = deps_.table.currentGeneration();
    DealFeed::Fault fault{};
    const std::optional<DealFeed> feed = DealFeed::fromReply(reply, &fault, MaxDealsPerPass);
    if (!feed) {
        std::string notice = "the deal feed could not be read";
        if (!fetched.empty())
            notice.append(" (").append(fetched).append(")");
        notice += fault == DealFeed::Fault::NoJsonPart ? ": the reply holds no <json> part"
                                                       : ": its <json> part is no JSON object";
        tell(notice);
        return report;
    }
    report.feedRead = true;

    const std::string seen = lastSeenLink();
    std::string desktopTitle;
    std::vector<controls::ReportRow> rows;
    std::vector<RuleView> rules; // views into rows
    std::optional<std::uint64_t> rulesVersion;
    ResolvedLinks resolvedLinks;
    // A link resolution may wait half a minute for a browser: unticking the
    // box ends it, as the program's end does, and the pass goes on without
    // resolving more.
    std::stop_source resolutionStop;
    std::stop_callback onStop(stop, [&resolutionStop] { resolutionStop.request_stop(); });
    std::stop_callback onLinkStop(linkStop, [&resolutionStop] { resolutionStop.request_stop(); });
    // The deals of the feed, newest first, with their items: a rule alerts an
    // item once, and names the other sites it was seen on.
    const std::size_t sighted = std::min(feed->size(), MaxSightedDeals);
    std::vector<FeedDeal> deals;
    deals.reserve(sighted);
    std::vector<std::string> items;
    items.reserve(sighted);
    std::map<std::string, std::vector<std::size_t>, std::less<>> postsOf;
    std::size_t taken = 0;
    for (std::size_t i = 0; i < sighted; ++i) {
        deals.push_back(feed->deal(i));
        // A deal without a link is an item of its own.
        std::string item = dealItem(deals.back());
        if (!item.empty())
            postsOf[item].push_back(i);
        items.push_back(std::move(item));
        // Before any feed was read every deal is new.
        if (taken == i && i < MaxDealsPerPass && (seen.empty() || deals.back().dealLink != seen))
            taken = i + 1;
    }
    std::vector<DealFacts> facts;
    facts.reserve(deals.size());
    for (const FeedDeal& deal : deals)
        facts.push_back(DealFacts::of(deal));
    AlertedItems& alerted = *deps_.alertedItems;
    // A post that a later (older) post of the pass undercuts waits for it: the
    // rule alerts the item once, at its lowest price in the pass. A post
    // without a price waits for any post with one.
    const auto undercut = [&](const RuleView& rule, std::size_t at) {
        const auto posts = postsOf.find(items[at]);
        if (posts == postsOf.end())
            return false;
        for (const std::size_t other : posts->second)
            if (other > at && other < taken && facts[other].price
                && (!facts[at].price || *facts[other].price < *facts[at].price) && matchesRule(rule, facts[other]))
                return true;
        return false;
    };
    const auto sameItemOf = [&](std::size_t at) {
        const auto posts = postsOf.find(items[at]);
        if (posts == postsOf.end())
            return std::string();
        std::vector<SiteSighting> sightings;
        for (const std::size_t other : posts->second)
            if (other != at)
                sightings.push_back({deals[other].siteText, facts[other].price});
        return sameItemLine(deals[at].siteText, sightings);
    };

    for (std::size_t i = 0; i < taken; ++i) {
        if (stop.stop_requested()) {
            alerted.save();
            return report;
        }
        ++report.dealsTaken;
        const FeedDeal& deal = deals[i];
        const std::string_view platform = facts[i].platform;

        // Read afresh for every deal, so rules edited during a pass count
        // from the next deal on; a list that tells its version is copied
        // again only when it has changed.
        const std::optional<std::uint64_t> version = deps_.controls.rowsVersion(controls::MonitorReportList);
        if (!version || !rulesVersion || *version != *rulesVersion) {
            rows = deps_.controls.rows(controls::MonitorReportList);
            rules.clear();
            for (const controls::ReportRow& row : rows)
                rules.push_back(RuleView::of(row));
            rulesVersion = version;
        }
        bool onScreen = false;
        std::optional<std::string> sameItem;
        for (const RuleView& rule : rules) {
            if (!matchesRule(rule, facts[i]))
                continue;
            // Another post of an item the rule alerted alerts again only
            // when it is cheaper by the drop.
            if (!items[i].empty() && (undercut(rule, i) || !alerted.admit(ruleKey(rule), items[i], facts[i].price)))
                continue;
            if (!sameItem)
                sameItem = items[i].empty() ? std::string() : sameItemOf(i);
            if (!onScreen) {
                onScreen = true;
                if (showDeal(deal, platform, *sameItem, generation, stop))
                    ++report.rowsAdded;
            }
            if (rule.pushTarget == DesktopPushTarget) {
                ++report.desktopTally;
                desktopTitle = deal.title;
                continue;
            }
            // A bent target (kept from Config.data, unticked and told at
            // start, then ticked again) is never sent to.
            if (isSendablePushTarget(rule.pushTarget)) {
                if (alert(rule.pushTarget, rule.words, deal, platform, *sameItem, resolvedLinks, stop,
                          resolutionStop.get_token()))
                    ++report.alertsSent;
            }
        }
    }
    alerted.save();

    std::string title;
    const std::string newestLink = feed->size() > 0 ? feed->dealLink(0) : std::string();
    if (newestLink != seen)
        keepLastSeenLink(newestLink);
    {
        std::lock_guard lock(mutex_);
        lastSeenLink_ = newestLink;
        if (report.desktopTally > 0) {
            popupTitleText_ = "找到" + std::to_string(report.desktopTally) + "条相关记录";
            lastDesktopTitle_ = desktopTitle;
            title = popupTitleText_;
        }
    }
    if (report.desktopTally > 0)
        deps_.ui.openAlertPopup(title, desktopTitle);
    return report;
}

bool MonitorCycle::showDeal(const FeedDeal& deal, std::string_view platform, std::string_view sameItem,
                            search::ResultTable::Generation generation, std::stop_token stop)
{
    search::ResultTable& table = deps_.table;
    // A deal already shown costs no picture download; the test is repeated
    // under resultLock, where it decides.
    if (table.holdsDirectLink(deal.directLink))
        return false;
    util::Bytes picture;
    if (!deal.pictureUrl.empty()) {
        util::DataOptions options;
        options.maxBodyBytes = MaxPictureBytes;
        picture = util::fetchData(deal.pictureUrl, options, stop).body;
    }

    const search::HandoverSlot::Lock held = deps_.handover.lockResults(stop);
    if (!held.owns_lock() || stop.stop_requested())
        return false;
    if (table.holdsDirectLink(deal.directLink))
        return false;
    const search::ResultRow cells = feedDealRow(deal, platform, table.rowCount());
    const std::optional<int> row = table.appendRow(cells, generation);
    if (!row)
        return false;

    controls::DealCard card;
    card.rowIndex = *row;
    card.updateTime = cells[search::ResultColumn::UpdateTime];
    card.title = deal.title;
    card.description = cardInfo(deal, sameItem);
    card.priceText = feedDealCardPrice(deal);
    // The card speaks to the user; the row keeps the class for conversion.
    card.platformText = feedDealCardPlatform(deal);
    card.couponText = {cells[search::ResultColumn::CouponText1], cells[search::ResultColumn::CouponText1 + 1],
                       cells[search::ResultColumn::CouponText1 + 2], cells[search::ResultColumn::CouponText1 + 3]};
    card.pictureBytes = std::move(picture);
    // resultLock stays held until the card is acknowledged, so rows and
    // cards keep one order whoever adds them.
    deps_.handover.handOverDeal(held, std::move(card), generation, stop);
    return true;
}

bool MonitorCycle::alert(std::string_view pushTarget, std::string_view words, const FeedDeal& deal,
                         std::string_view platform, std::string_view sameItem, ResolvedLinks& resolvedLinks,
                         std::stop_token stop, std::stop_token resolutionStop)
{
    const auto convert = [&](const std::string& link) {
        auto known = resolvedLinks.find(link);
        if (known == resolvedLinks.end())
            known = resolvedLinks.emplace(link, deps_.resolver.resolveDirectLink(link, resolutionStop)).first;
        const std::string& resolved = known->second;
        const client::ConvertedLink converted = client::convertDealLink(deps_.service, link, resolved, platform,
                                                                        client::LinkEncoding::KeepUnreserved, stop);
        return alertLinkReplacement(converted.link, converted.password);
    };
    const Alert message = composeAlert(words, deal, convert, sameItem);
    if (deps_.pushHold && !deps_.pushHold->admit(pushTarget, message))
        return false;
    if (deliverAlert(deps_.settings, pushTarget, message.title, message.body, stop) == AlertDelivery::Failed
        && !stop.stop_requested())
        tellPushFailed(pushTarget);
    return true;
}

std::string MonitorCycle::lastSeenLink() const
{
    std::lock_guard lock(mutex_);
    return lastSeenLink_;
}

std::string MonitorCycle::popupTitleText() const
{
    std::lock_guard lock(mutex_);
    return popupTitleText_;
}

std::string MonitorCycle::lastDesktopTitle() const
{
    std::lock_guard lock(mutex_);
    return lastDesktopTitle_;
}

} // namespace tessaro::monitor
