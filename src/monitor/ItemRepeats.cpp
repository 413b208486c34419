/*
 * Decides whether a deal already alerted for a rule may alert again, and keeps those alerts across
 * runs. Limits come from settings; dealItem and ruleKey give the two halves of each record's key,
 * which entryKey joins. alertsAgain holds the repeat rule that AlertedItems::admit applies under
 * its mutex. Records are read from a JSON file in the constructor, and save prunes those past the
 * window and rewrites the file atomically only when something changed.
 */
#include "monitor/ItemRepeats.h"

#include "client/ItemIdentity.h"
#include "monitor/DealMatching.h"
#include "platform/AtomicFile.h"
#include "search/PriceText.h"
#include "settings/Settings.h"
#include "util/text/AsciiText.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <fstream>
#include <sstream>

namespace tessaro::monitor {

namespace item_repeats_detail {

constexpr int MaxWindowHours = 8760;
// Prices that differ by less than this are equal: a drop of exactly the
// percentage counts, whatever the rounding of the product.
constexpr double PriceTolerance = 1e-9;

std::optional<double> numberOf(std::string_view text)
{
    // Accepts a trailing percent sign with blanks around it, so " 12.5 % " gives 12.5; a leading
    // plus sign or any trailing text makes from_chars fail or stop early, which gives none.
    text = util::trim(text, util::SpaceAndTab);
    if (text.ends_with('%'))
        text = util::trim(text.substr(0, text.size() - 1), util::SpaceAndTab);
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::string priceLabel(double price)
{
    return "¥" + search::priceNumberText(price);
}

} // namespace item_repeats_detail

using namespace item_repeats_detail;

RepeatLimits RepeatLimits::fromSettings(const settings::Settings& settings)
{
    RepeatLimits limits;
    const std::optional<double> hours = numberOf(settings.value("RepeatWindowHours"));
    // Only whole numbers from 0 to MaxWindowHours replace the default: "24" is taken, while "1.5"
    // and "-1" are ignored.
    if (hours && *hours >= 0 && *hours <= MaxWindowHours && *hours == std::floor(*hours))
        limits.windowHours = static_cast<int>(*hours);
    if (const std::optional<double> drop = readDrop(settings.value("RepeatDrop")))
        limits.dropPercent = *drop;
    return limits;
}

std::optional<double> RepeatLimits::readDrop(std::string_view text)
{
    const std::optional<double> drop = numberOf(text);
    if (!drop || *drop < 0 || *drop > 100)
        return std::nullopt;
    return drop;
}

std::string dealItem(const FeedDeal& deal)
{
    // The direct link is preferred; a deal with neither link has no item and gives an empty key.
    const std::string& link = deal.directLink.empty() ? deal.dealLink : deal.directLink;
    return link.empty() ? std::string() : client::itemKey(link);
}

bool alertsAgain(const std::optional<ItemAlert>& last, std::optional<double> price, std::int64_t now,
                 const RepeatLimits& limits)
{
    // A missing record, a zero window or a record at least a window old always alerts; inside the
    // window, a missing price on either side blocks the alert.
    if (!last || limits.windowHours == 0 || now - last->at >= limits.windowMs())
        return true;
    if (!price || !last->price)
        return false;
    // Compared in percent units: a last price of 200 with a 10 percent drop gives 18000, so 180
    // (18000) alerts again and 181 (18100) does not.
    return *price * 100 <= *last->price * (100 - limits.dropPercent) + PriceTolerance;
}

std::string sameItemLine(std::string_view ownSite, const std::vector<SiteSighting>& seen)
{
    std::vector<const SiteSighting*> others;
    const std::string_view own = util::trim(ownSite, util::SpaceAndTab);
    for (const SiteSighting& sighting : seen) {
        const std::string_view site = util::trim(sighting.site, util::SpaceAndTab);
        // Only the first sighting of each trimmed site is kept; the deal's own site and empty
        // sites are skipped.
        if (site.empty() || site == own)
            continue;
        if (std::none_of(others.begin(), others.end(), [site](const SiteSighting* kept) {
                return util::trim(kept->site, util::SpaceAndTab) == site;
            }))
            others.push_back(&sighting);
    }
    if (others.empty())
        return {};
    // Priced sightings come first, cheapest first, and unpriced ones follow in their original
    // order. With own site A and sightings B ¥30, C, B ¥20, D ¥10, the order is D ¥10, B ¥30, C.
    std::stable_sort(others.begin(), others.end(), [](const SiteSighting* a, const SiteSighting* b) {
        if (a->price.has_value() != b->price.has_value())
            return a->price.has_value();
        return a->price && *a->price < *b->price;
    });
    std::string line = "同款：";
    for (std::size_t i = 0; i < others.size(); ++i) {
        if (i > 0)
            line += "，";
        line += util::trim(others[i]->site, util::SpaceAndTab);
        if (others[i]->price)
            line += " " + priceLabel(*others[i]->price);
    }
    return line;
}

std::string ruleKey(const RuleView& rule)
{
    // FNV-1a over the cells with a separator: stable across runs and builds,
    // and no push key in the file.
    std::uint64_t hash = 14695981039346656037ULL;
    for (const std::string_view cell :
         {rule.words, rule.excludeWords, rule.minPrice, rule.maxPrice, rule.sites, rule.shops, rule.pushTarget}) {
        for (const char c : cell) {
            hash ^= static_cast<unsigned char>(c);
            hash *= 1099511628211ULL;
        }
        // The separator byte after each cell keeps ("ab","c") and ("a","bc") from hashing alike.
        hash ^= 0x1f;
        hash *= 1099511628211ULL;
    }
    char text[17] = {};
    // Written in hex without leading zeros into at most 16 bytes; the zeroed 17th byte ends the
    // string.
    std::to_chars(text, text + 16, hash, 16);
    return text;
}

std::int64_t AlertedItems::systemClock()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

AlertedItems::AlertedItems(RepeatLimits limits, std::filesystem::path file, WallClock clock)
    : limits_(limits), file_(std::move(file)), clock_(clock ? std::move(clock) : WallClock(systemClock))
{
    load();
}

namespace item_repeats_detail {

std::string entryKey(std::string_view rule, std::string_view item)
{
    std::string key(rule);
    // The newline joins rule and item, and save splits at the first newline to write them back
    // apart.
    key += '\n';
    key += item;
    return key;
}

} // namespace item_repeats_detail

bool AlertedItems::admit(std::string_view rule, std::string_view item, std::optional<double> price)
{
    // The time is read before the lock is taken. The record is replaced only when an alert is let
    // through, so a blocked repeat keeps the older time and price.
    const std::int64_t at = now();
    std::lock_guard lock(mutex_);
    const std::string key = entryKey(rule, item);
    const auto found = alerts_.find(key);
    const std::optional<ItemAlert> last =
        found == alerts_.end() ? std::nullopt : std::optional<ItemAlert>(found->second);
    if (!alertsAgain(last, price, at, limits_))
        return false;
    alerts_[key] = ItemAlert{price, at};
    changed_ = true;
    return true;
}

std::optional<ItemAlert> AlertedItems::last(std::string_view rule, std::string_view item) const
{
    std::lock_guard lock(mutex_);
    const auto found = alerts_.find(entryKey(rule, item));
    if (found == alerts_.end())
        return std::nullopt;
    return found->second;
}

void AlertedItems::load()
{
    if (file_.empty())
        return;
    std::ifstream in(file_, std::ios::binary);
    if (!in)
        return;
    std::ostringstream text;
    text << in.rdbuf();
    // Parsed without exceptions: invalid JSON, or a root without an "alerted" array, leaves the
    // records empty.
    const nlohmann::json kept = nlohmann::json::parse(text.str(), nullptr, false);
    const auto list = kept.is_object() ? kept.find("alerted") : kept.end();
    if (list == kept.end() || !list->is_array())
        return;
    for (const nlohmann::json& entry : *list) {
        if (!entry.is_object())
            continue;
        const auto rule = entry.find("rule");
        const auto item = entry.find("item");
        const auto at = entry.find("at");
        // Entries lacking a string rule, a string item or an integer time are skipped; a later
        // entry with the same key replaces an earlier one.
        if (rule == entry.end() || !rule->is_string() || item == entry.end() || !item->is_string() || at == entry.end()
            || !at->is_number_integer())
            continue;
        ItemAlert alert{std::nullopt, at->get<std::int64_t>()};
        if (const auto price = entry.find("price"); price != entry.end() && price->is_number())
            alert.price = price->get<double>();
        alerts_[entryKey(rule->get<std::string>(), item->get<std::string>())] = alert;
    }
}

void AlertedItems::save()
{
    const std::int64_t at = now();
    std::lock_guard lock(mutex_);
    // What is past the window decides nothing any more.
    const std::int64_t before = at - limits_.windowMs();
    // Pruning alone counts as a change, so a file whose old records expired is rewritten even when
    // no new alert came.
    changed_ |= std::erase_if(alerts_, [before](const auto& entry) { return entry.second.at < before; }) > 0;
    if (file_.empty() || !changed_)
        return;
    nlohmann::json kept = {{"alerted", nlohmann::json::array()}};
    for (const auto& [key, alert] : alerts_) {
        const std::size_t split = key.find('\n');
        nlohmann::json entry = {{"rule", key.substr(0, split)}, {"item", key.substr(split + 1)}, {"at", alert.at}};
        if (alert.price)
            entry["price"] = *alert.price;
        kept["alerted"].push_back(std::move(entry));
    }
    // A failed write costs at most a repeat alert after a restart.
    if (platform::writeFileAtomically(file_, kept.dump(1, ' ', false, nlohmann::json::error_handler_t::replace), 0600))
        changed_ = false;
}

} // namespace tessaro::monitor
