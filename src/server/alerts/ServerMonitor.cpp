#include "server/alerts/ServerMonitor.h"

#include "monitor/DealMatching.h"
#include "monitor/ItemRepeats.h"
#include "monitor/MonitorAlert.h"
#include "server/http/LinkConversionReply.h"
#include "server/alerts/RuleIndex.h"
#include "client/LinkConversion.h"
#include "client/ServiceClient.h"

#include <algorithm>

namespace tessaro::server {

namespace {

constexpr std::int64_t MillisecondsPerHour = 3'600'000;

} // namespace

ServerMonitor::ServerMonitor(ServiceStore& store, ServiceLog& log, ServiceMetrics& metrics, ServiceClock& clock,
                             Options options)
    : store_(store)
    , log_(log)
    , metrics_(metrics)
    , clock_(clock)
    , options_(std::move(options))
    , hold_(monitor::PushLimits::fromSettings(options_.settings), options_.heldPushesFile,
            [this] { return now() / 1000; })
{
}

ServerMonitor::~ServerMonitor()
{
    stop();
}

void ServerMonitor::start()
{
    if (loop_.joinable())
        return;
    loop_ = std::jthread([this](std::stop_token stop) { run(stop); });
}

void ServerMonitor::stop()
{
    if (!loop_.joinable())
        return;
    loop_.request_stop();
    loop_.join();
}

void ServerMonitor::wake()
{
    {
        std::lock_guard lock(mutex_);
        woken_ = true;
    }
    wakeUp_.notify_all();
}

void ServerMonitor::run(std::stop_token stop)
{
    while (!stop.stop_requested()) {
        lookOnce(stop);
        std::unique_lock lock(mutex_);
        clock_.waitFor(lock, wakeUp_, options_.interval, stop, [this] { return woken_; });
        woken_ = false;
    }
}

ServerMonitor::Look ServerMonitor::lookOnce(std::stop_token stop)
{
    Look look;
    look.digests = monitor::sendDueDigests(hold_, options_.settings, stop);
    if (!floorId_) {
        const auto newest = store_.newestDeals(FirstLookDeals);
        if (!newest) {
            log_.error("monitoring: the store failed: " + newest.error());
            look.storeFailed = true;
            return look;
        }
        std::int64_t floor = 0;
        if (!newest->empty()) {
            floor = newest->front().id;
            for (const StoredDeal& deal : *newest)
                floor = std::min(floor, deal.id);
            --floor;
        }
        floorId_ = floor;
        highestId_ = floor;
    }

    // The rules are read once there are deals to match, and once per look:
    // another process on the same database may have taken an upload.
    std::optional<RuleIndex> index;
    const int batchSize = std::max(1, options_.batchSize);
    std::int64_t after = std::max(*floorId_, highestId_ - LateDealWindow);
    while (!stop.stop_requested() && !look.storeFailed) {
        const auto deals = store_.dealsAfter(after, batchSize);
        if (!deals) {
            log_.error("monitoring: the store failed: " + deals.error());
            look.storeFailed = true;
            break;
        }
        std::vector<std::string> items;
        items.reserve(deals->size());
        for (const StoredDeal& deal : *deals)
            items.push_back(monitor::dealItem(deal.deal));
        for (std::size_t at = 0; at < deals->size(); ++at) {
            const StoredDeal& deal = (*deals)[at];
            after = deal.id;
            if (stop.stop_requested() || lookedAt_.contains(deal.id))
                continue;
            if (!index) {
                auto rules = store_.allRules();
                if (!rules) {
                    log_.error("monitoring: the store failed: " + rules.error());
                    look.storeFailed = true;
                    break;
                }
                std::vector<StoredRule> taken = std::move(rules).value();
                // A program's own monitor list, shared with the service it
                // runs so that the list's words are scraped: that program
                // alerts and pushes for these rules itself.
                std::erase_if(taken, [](const StoredRule& rule) { return rule.machineId == client::LocalRulesId; });
                index.emplace(std::move(taken));
            }
            // A deal the store failed for is looked at again next time.
            if (!pushDeal(deal, std::span(*deals).subspan(at + 1), std::span(items).subspan(at + 1), *index, look,
                          stop)) {
                look.storeFailed = !stop.stop_requested();
                break;
            }
            lookedAt_.insert(deal.id);
            highestId_ = std::max(highestId_, deal.id);
            ++look.deals;
        }
        if (static_cast<int>(deals->size()) < batchSize)
            break;
    }
    lookedAt_.erase(lookedAt_.begin(), lookedAt_.upper_bound(highestId_ - LateDealWindow));
    if (look.sent + look.failed > 0)
        log_.info("monitoring: " + std::to_string(look.deals) + " new deals, " + std::to_string(look.sent)
                  + " pushes sent, " + std::to_string(look.failed) + " failed");
    // Counted once it has looked at every deal there was when it began:
    // operators (and the tests of the program) see the monitoring go round.
    if (!look.storeFailed && !stop.stop_requested())
        metrics_.countMonitorLook();
    return look;
}

void ServerMonitor::tellCapped(const std::string& target, const StoredRule& rule, std::int64_t hour)
{
    if (hour != cappedHour_) {
        cappedHour_ = hour;
        cappedTold_.clear();
    }
    // Kept in memory only, never logged: the target holds a push key.
    if (!cappedTold_.insert(target).second)
        return;
    log_.warning("monitoring: a push target over " + std::string(monitor::pushChannel(target)) + " had "
                 + std::to_string(options_.config.maxPushesPerTargetPerHour)
                 + " pushes this hour (MaxPushesPerTargetPerHour); more to it are dropped until the hour turns (rule "
                 + std::to_string(rule.position + 1) + " of machine " + rule.machineId + ")");
}

bool ServerMonitor::pushDeal(const StoredDeal& stored, std::span<const StoredDeal> later,
                             std::span<const std::string> laterItems, const RuleIndex& index, Look& look,
                             std::stop_token stop)
{
    const monitor::FeedDeal& deal = stored.deal;
    const monitor::DealFacts facts = monitor::DealFacts::of(deal);
    const std::vector<std::uint32_t> taken = index.matches(facts);
    if (taken.empty())
        return true;

    // The service converts its own links: no request, and no hidden browser,
    // so a link is converted as the deal gives it.
    const std::string platformCode = client::shopPlatformCode(facts.platform);
    const auto convert = [&](const std::string& link) {
        const client::ConvertedLink converted =
            client::readConversionReply(linkConversionReply(options_.config, link, platformCode));
        return monitor::alertLinkReplacement(converted.link, converted.password);
    };

    // The posts of one item on several sites alert a rule once, again only
    // when cheaper by the drop (RepeatWindowHours, RepeatDrop); the alert
    // names the other sites' latest prices within the window.
    const monitor::RepeatLimits repeat = monitor::RepeatLimits::fromSettings(options_.settings);
    const std::string item = monitor::dealItem(deal);
    std::optional<std::string> sameItem;
    const auto sameItemLine = [&]() -> StoreResult<std::string> {
        const auto history = store_.priceHistory(item, now() - repeat.windowMs());
        if (!history)
            return StoreResult<std::string>::failure(history.error());
        std::vector<monitor::SiteSighting> seen;
        for (auto point = history->rbegin(); point != history->rend(); ++point)
            seen.push_back({point->site, point->price});
        return monitor::sameItemLine(deal.siteText, seen);
    };

    // The item's posts stored after this one in the same look, with their
    // facts: a rule alerts the item once, at its lowest price in the look.
    std::vector<monitor::DealFacts> laterPosts;
    if (!item.empty())
        for (std::size_t next = 0; next < later.size(); ++next)
            if (laterItems[next] == item && !lookedAt_.contains(later[next].id))
                laterPosts.push_back(monitor::DealFacts::of(later[next].deal));
    const auto undercut = [&](const StoredRule& rule) {
        const monitor::RuleView view = RuleIndex::viewOf(rule);
        return std::any_of(laterPosts.begin(), laterPosts.end(), [&](const monitor::DealFacts& next) {
            // A post without a price waits for any post with one.
            return next.price && (!facts.price || *next.price < *facts.price) && monitor::matchesRule(view, next);
        });
    };

    for (const std::uint32_t at : taken) {
        if (stop.stop_requested())
            return false;
        ++look.matches;
        const StoredRule& rule = index.rule(at);
        // Not recorded: the cheaper post is pushed instead, in this look.
        if (!laterPosts.empty() && undercut(rule))
            continue;
        const std::string& target = rule.cells[6];
        const std::string_view channel = monitor::pushChannel(target);
        // Recorded first: of all the monitors on this database, only the one
        // that recorded the pair sends it.
        const auto won = store_.recordPush(rule.pushKey(), stored.key, channel, now());
        if (!won) {
            log_.error("monitoring: the store failed: " + won.error());
            return false;
        }
        if (!*won)
            continue;
        // After the pair is recorded, so that the one monitor that sends the
        // deal is the one that decides on its item.
        if (!item.empty() && repeat.windowHours > 0) {
            const StoreTime time = now();
            const auto admitted = store_.admitItemAlert(rule.pushKey(), item, facts.price, time,
                                                        time - repeat.windowMs() + 1, repeat.dropPercent);
            if (!admitted) {
                log_.error("monitoring: the store failed: " + admitted.error());
                return false;
            }
            if (!*admitted)
                continue;
        }
        if (!sameItem && !item.empty()) {
            auto line = sameItemLine();
            if (!line) {
                log_.error("monitoring: the store failed: " + line.error());
                return false;
            }
            sameItem = std::move(line).value();
        }
        const monitor::Alert alert = monitor::composeAlert(rule.cells[0], deal, convert, sameItem.value_or(""));
        if (!hold_.admit(target, alert)) {
            // Recorded, so it goes out in the target's digest and nowhere else.
            ++look.held;
            metrics_.countPush(channel, "held");
            continue;
        }
        // Many machine ids (or many variants of one rule) cannot flood one
        // target: the store counts its pushes for every process together.
        const std::int64_t hour = now() / MillisecondsPerHour;
        const auto counted = store_.countTargetPush(target, hour, options_.config.maxPushesPerTargetPerHour);
        if (!counted) {
            log_.error("monitoring: the store failed: " + counted.error());
            return false;
        }
        if (!*counted) {
            ++look.capped;
            metrics_.countPush(channel, "capped");
            tellCapped(target, rule, hour);
            continue;
        }
        // Not cut short by a stop: the push is recorded, so it is sent now or never.
        const monitor::AlertDelivery delivery =
            monitor::deliverAlert(options_.settings, target, alert.title, alert.body);
        if (delivery == monitor::AlertDelivery::Answered) {
            ++look.sent;
            metrics_.countPush(channel, "sent");
        } else {
            ++look.failed;
            metrics_.countPush(channel, "failed");
            log_.warning("monitoring: a push over " + std::string(channel) + " got no reply (deal "
                         + std::to_string(stored.id) + ", rule " + std::to_string(rule.position + 1) + " of machine "
                         + rule.machineId + ")");
        }
    }
    return true;
}

} // namespace tessaro::server
