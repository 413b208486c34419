/*
 * Loads the settings file again and, only when it loads without complaints, hands its request
 * settings to the running server, logs which changed keys wait for a restart, and keeps in
 * `current` the values that actually run. reloadSettings calls settingsNeedingRestart before it
 * overwrites `current`, so each reload compares the file against what runs, not against what an
 * earlier reload read.
 */
#include "server/SettingsReload.h"

#include "server/ServiceLog.h"
#include "server/http/ServiceServer.h"

namespace tessaro::server {

namespace {

// Puts the separator only between parts: {"a","b"} with ", " gives "a, b", and an empty vector
// gives an empty string.
std::string joined(const std::vector<std::string>& parts, std::string_view separator)
{
    std::string text;
    for (const std::string& part : parts) {
        if (!text.empty())
            text += separator;
        text += part;
    }
    return text;
}

} // namespace

std::vector<std::string> settingsNeedingRestart(const ServiceSettings& before, const ServiceSettings& after)
{
    std::vector<std::string> keys;
    const auto check = [&keys](bool changed, std::string_view key) {
        if (changed)
            keys.emplace_back(key);
    };
    check(before.config.threads != after.config.threads, "ServiceThreads");
    check(before.config.keepAliveSeconds != after.config.keepAliveSeconds, "KeepAliveSeconds");
    // A smaller bound applies at once (the upload route counts the body);
    // the listener reads ahead no more than the bound it was made with.
    check(after.config.maxBodyBytes > before.config.maxBodyBytes, "MaxBodyBytes");
    check(before.config.leaseSeconds != after.config.leaseSeconds, "LeaseSeconds");
    check(before.scraping.siteSpacing != after.scraping.siteSpacing, "SiteSpacing");
    check(before.scraping.keywordInterval != after.scraping.keywordInterval, "KeywordInterval");
    check(before.scraping.feedKeywords != after.scraping.feedKeywords, "FeedKeywords");
    // Every program key is compared by value, and each key whose value differs is listed under its
    // own name.
    for (const std::string_view key : settings::Settings::keys())
        check(before.program.value(key) != after.program.value(key), key);
    return keys;
}

void reloadSettings(const std::filesystem::path& file, ServiceSettings& current, ServiceServer& server,
                    ServiceLog& log)
{
    ServiceSettings next = ServiceSettings::load(file);
    if (!next.clean()) {
        log.warning("received SIGHUP; " + file.string()
                    + " is not applied and the settings stay as they were: " + joined(next.complaints(), "; "));
        return;
    }
    // The server takes the new request settings before the comparison, while `current` still holds
    // the running values that settingsNeedingRestart needs.
    server.reconfigure(next.config);
    const std::vector<std::string> later = settingsNeedingRestart(current, next);
    log.info("received SIGHUP; settings reloaded from " + file.string());
    if (!later.empty())
        log.warning("changed settings that take effect at the next start: " + joined(later, ", "));
    // What the restart-only settings are compared against stays what runs.
    ServiceSettings running = std::move(next);
    // Restart-only values go back to what runs, so the next reload warns again: with 4 threads
    // running and 8 in the file, every reload warns until a restart.
    running.config.threads = current.config.threads;
    running.config.keepAliveSeconds = current.config.keepAliveSeconds;
    running.config.leaseSeconds = current.config.leaseSeconds;
    running.scraping = current.scraping;
    running.program = current.program;
    // A larger body bound stays at the running one, since the listener keeps its own, while a
    // smaller one is taken: running 1000 with 500 in the file keeps 500, and 2000 keeps 1000.
    if (running.config.maxBodyBytes > current.config.maxBodyBytes)
        running.config.maxBodyBytes = current.config.maxBodyBytes;
    current = std::move(running);
}

} // namespace tessaro::server
