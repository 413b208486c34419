/*
 * Decides whether a phone push to a target goes out now, holds back the pushes that fall in the
 * quiet window or over the per-hour cap, and later gathers each target's held pushes into one
 * digest. admit counts the pushes it lets through per target and per local clock hour in sent_,
 * and appends the ones it holds to held_. dueDigests builds digests from held_, and sendDueDigests
 * delivers them and calls digestSent for each, which drops the delivered pushes and counts the
 * digest as one push. Each change to held_ or sent_ is saved to the file under the mutex, and the
 * constructor reads that file back, so a restart keeps both.
 */
#include "monitor/PushHold.h"

#include "platform/AtomicFile.h"
#include "settings/Settings.h"
#include "util/text/AsciiText.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <ctime>
#include <fstream>
#include <iterator>
#include <sstream>

namespace tessaro::monitor {

namespace {

// A digest lists this many deals at most; a night of alerts would otherwise
// make a message no channel takes.
constexpr std::size_t MaxDigestEntries = 50;

std::tm localTime(std::int64_t time)
{
    const std::time_t t = static_cast<std::time_t>(time);
    std::tm parts{};
    // localtime_r writes into the caller's own tm, so threads calling this do not share the static
    // buffer that localtime uses.
    localtime_r(&t, &parts);
    return parts;
}

int minuteOfDay(std::int64_t time)
{
    const std::tm parts = localTime(time);
    // Ranges over 0 to 1439; for example, 23:45 gives 23*60+45 = 1425.
    return parts.tm_hour * 60 + parts.tm_min;
}

// The start of the hour of the local clock that `time` falls in.
std::int64_t hourStart(std::int64_t time)
{
    const std::tm parts = localTime(time);
    // Uses the local minute and second, so an offset that is not a whole hour still lands on the
    // local hour's start: 10:17:30 minus 17*60+30 = 1050 seconds gives 10:00:00.
    return time - parts.tm_min * 60 - parts.tm_sec;
}

std::string firstLine(std::string_view body)
{
    // With no line end, find returns npos and substr keeps the whole body.
    return std::string(body.substr(0, body.find(AlertLineEnd)));
}

std::string dealLink(std::string_view body)
{
    std::string link = alertLink(body);
    // At most one leading line end is removed, so the digest line holds the link alone.
    if (link.starts_with(AlertLineEnd))
        link.erase(0, AlertLineEnd.size());
    return link;
}

PushDigest makeDigest(const std::string& target, const std::vector<const HeldPush*>& pushes)
{
    PushDigest digest;
    digest.target = target;
    // count is every push passed in, not only the ones listed, so digestSent removes them all,
    // including those cut from the body.
    digest.count = pushes.size();
    digest.title = "优惠信息汇总（" + std::to_string(pushes.size()) + " 条）";
    // The pushes come in held order, oldest first, so walking them in reverse lists the newest
    // first. With 60 pushes, the 50 newest are listed and the tail reads "另有 10 条".
    std::size_t listed = 0;
    // Newest first.
    for (auto it = pushes.rbegin(); it != pushes.rend() && listed < MaxDigestEntries; ++it, ++listed) {
        // Entries are separated by an empty line, and nothing comes before the first one.
        if (!digest.body.empty())
            digest.body.append(AlertLineEnd).append(AlertLineEnd);
        digest.body.append((*it)->title).append(AlertLineEnd).append((*it)->link);
    }
    if (pushes.size() > listed)
        digest.body.append(AlertLineEnd)
            .append(AlertLineEnd)
            .append("……另有 " + std::to_string(pushes.size() - listed) + " 条");
    return digest;
}

} // namespace

PushLimits PushLimits::fromSettings(const settings::Settings& settings)
{
    PushLimits limits;
    // An empty or unusable text yields no window, so no moment is quiet.
    limits.quietHours = QuietHours::parse(settings.value("QuietHours"));
    // The setting's text is kept: a view of the copy value() returns would
    // outlive it.
    const std::string capText = settings.value("MaxPushesPerHour");
    const std::string_view cap = util::trimAscii(capText);
    int value = 0;
    // The whole trimmed text has to parse, and the value has to be at least 1. "20" is taken,
    // while "", "20x", "0", "-3" and an out-of-range number all keep the default of 20.
    const auto [end, error] = std::from_chars(cap.data(), cap.data() + cap.size(), value);
    if (error == std::errc() && end == cap.data() + cap.size() && value >= 1)
        limits.maxPushesPerHour = value;
    return limits;
}

std::int64_t PushHold::systemClock()
{
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

PushHold::PushHold(PushLimits limits, std::filesystem::path file, WallClock clock)
    : limits_(limits), file_(std::move(file)), clock_(std::move(clock))
{
    // Runs before any admit, filling the still-empty held_ and sent_ from the file.
    load();
}

bool PushHold::quietAt(std::int64_t time) const
{
    return limits_.quietHours && limits_.quietHours->contains(minuteOfDay(time));
}

bool PushHold::admit(std::string_view target, const Alert& alert)
{
    // Nothing is sent to such a target: nothing to count or hold.
    if (!isSendablePushTarget(target))
        return true;
    // The clock is read before the lock is taken, so a slow clock does not block other callers.
    const std::int64_t now = clock_();
    std::lock_guard lock(mutex_);
    const bool quiet = quietAt(now);
    const auto counted = sent_.find(target);
    // Only a count for the current hour can block a push. With a cap of 20 reached during 10:xx, a
    // push at 11:05 sees a different hourStart and is admitted, and count() restarts the tally at
    // 1.
    const bool overCap = counted != sent_.end() && counted->second.hourStart == hourStart(now)
                      && counted->second.count >= limits_.maxPushesPerHour;
    if (!quiet && !overCap) {
        count(std::string(target), now);
        save();
        return true;
    }
    // quiet records why the push was held; a push that is both quiet and over the cap is marked
    // quiet.
    held_.push_back({std::string(target), firstLine(alert.body), dealLink(alert.body), now, quiet});
    save();
    return false;
}

std::vector<PushDigest> PushHold::dueDigests() const
{
    const std::int64_t now = clock_();
    std::lock_guard lock(mutex_);
    // Nothing is due while the window is on.
    if (quietAt(now))
        return {};
    const std::int64_t thisHour = hourStart(now);
    std::vector<std::string> order;
    std::map<std::string, std::vector<const HeldPush*>, std::less<>> byTarget;
    std::map<std::string, bool, std::less<>> waiting;
    for (const HeldPush& push : held_) {
        // order keeps each target at its first held push, so digests come out oldest target first.
        if (!byTarget.contains(push.target))
            order.push_back(push.target);
        byTarget[push.target].push_back(&push);
        // A push held for the cap waits for the next hour; one held for the
        // quiet window only for its end.
        if (!push.quiet && hourStart(push.heldAt) >= thisHour)
            waiting[push.target] = true;
    }
    std::vector<PushDigest> digests;
    for (const std::string& target : order)
        if (!waiting.contains(target))
            digests.push_back(makeDigest(target, byTarget[target]));
    return digests;
}

void PushHold::digestSent(const PushDigest& digest)
{
    const std::int64_t now = clock_();
    std::lock_guard lock(mutex_);
    std::size_t left = digest.count;
    // Held pushes are only appended at the end, so the first `count` of this target, taken in
    // order, are the ones the digest was built from. A push held while the digest was being
    // delivered stays for the next digest.
    std::erase_if(held_, [&](const HeldPush& push) {
        if (left == 0 || push.target != digest.target)
            return false;
        --left;
        return true;
    });
    // The digest counts as one push toward this hour's cap, however many pushes it carried.
    count(digest.target, now);
    save();
}

std::vector<HeldPush> PushHold::heldPushes() const
{
    std::lock_guard lock(mutex_);
    return held_;
}

void PushHold::count(const std::string& target, std::int64_t now)
{
    // A new target gets a zero entry, whose hourStart of 0 differs from start, so it is reset
    // below.
    HourCount& hour = sent_[target];
    const std::int64_t start = hourStart(now);
    if (hour.hourStart != start)
        hour = {start, 0};
    ++hour.count;
}

void PushHold::load()
{
    // An empty path keeps everything in memory only.
    if (file_.empty())
        return;
    std::ifstream in(file_, std::ios::binary);
    if (!in)
        return;
    std::ostringstream text;
    text << in.rdbuf();
    // Parsing without exceptions gives a discarded value for bad JSON, which is not an object, so
    // a damaged file loads nothing.
    const nlohmann::json kept = nlohmann::json::parse(text.str(), nullptr, false);
    if (!kept.is_object())
        return;
    // A missing or wrongly typed field reads as an empty string here and as 0 in number_of.
    const auto text_of = [](const nlohmann::json& item, const char* key) {
        const auto it = item.find(key);
        return it != item.end() && it->is_string() ? it->get<std::string>() : std::string();
    };
    const auto number_of = [](const nlohmann::json& item, const char* key) -> std::int64_t {
        const auto it = item.find(key);
        return it != item.end() && it->is_number_integer() ? it->get<std::int64_t>() : 0;
    };
    if (const auto held = kept.find("held"); held != kept.end() && held->is_array())
        for (const nlohmann::json& item : *held)
            if (item.is_object() && !text_of(item, "target").empty())
                held_.push_back({text_of(item, "target"), text_of(item, "title"), text_of(item, "link"),
                                 number_of(item, "heldAt"), item.value("quiet", false)});
    if (const auto sent = kept.find("sent"); sent != kept.end() && sent->is_array())
        for (const nlohmann::json& item : *sent)
            if (item.is_object() && !text_of(item, "target").empty())
                sent_[text_of(item, "target")] = {number_of(item, "hourStart"),
                                                  static_cast<int>(number_of(item, "count"))};
}

void PushHold::save() const
{
    if (file_.empty())
        return;
    // Each save rewrites the whole state, including both arrays.
    nlohmann::json kept = {{"held", nlohmann::json::array()}, {"sent", nlohmann::json::array()}};
    for (const HeldPush& push : held_)
        kept["held"].push_back({{"target", push.target},
                                {"title", push.title},
                                {"link", push.link},
                                {"heldAt", push.heldAt},
                                {"quiet", push.quiet}});
    for (const auto& [target, hour] : sent_)
        kept["sent"].push_back({{"target", target}, {"hourStart", hour.hourStart}, {"count", hour.count}});
    // The targets hold push keys: readable by the user alone.
    platform::writeFileAtomically(file_, kept.dump(1, ' ', false, nlohmann::json::error_handler_t::replace), 0600);
}

int sendDueDigests(PushHold& hold, const settings::Settings& settings, std::stop_token stop,
                   const std::function<void(const PushDigest&)>& failed)
{
    int sent = 0;
    // dueDigests returns a snapshot, so pushes held while these are sent wait for the next call.
    for (const PushDigest& digest : hold.dueDigests()) {
        if (stop.stop_requested())
            break;
        if (deliverAlert(settings, digest.target, digest.title, digest.body, stop) == AlertDelivery::Failed) {
            // A digest that failed never reaches digestSent, so its pushes stay held. Once a stop
            // is requested, the failure is not reported.
            if (failed && !stop.stop_requested())
                failed(digest);
            continue;
        }
        hold.digestSent(digest);
        ++sent;
    }
    return sent;
}

} // namespace tessaro::monitor
