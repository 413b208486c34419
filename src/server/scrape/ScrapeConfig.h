#pragma once

#include "server/SettingProblem.h"
#include "server/SettingRow.h"

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace tessaro::server {

/// How the service scrapes the deal sites, read from the [Settings] section
/// of Settings.ini. A value that is no usable number keeps the default and is
/// reported by name (settingRows() is the one table of keys).
struct ScrapeConfig {
    /// Words scraped besides those of the stored rules (FeedKeywords),
    /// separated by "|", "," or "，"; blanks around each are dropped.
    std::vector<std::string> feedKeywords;
    /// The least time between two requests to one site (SiteSpacing, in
    /// seconds, fractions allowed).
    std::chrono::milliseconds siteSpacing = std::chrono::seconds(5);
    /// How often each keyword is scraped again (KeywordInterval, in minutes,
    /// fractions allowed).
    std::chrono::milliseconds keywordInterval = std::chrono::minutes(5);

    static ScrapeConfig loadFile(const std::filesystem::path& path);
    /// Each value that cannot be used is added to `problems` when given.
    static ScrapeConfig parse(std::string_view iniText, std::vector<SettingProblem>* problems = nullptr);

    /// Every key this configuration reads, with its meaning and its reader.
    static const std::vector<SettingRow<ScrapeConfig>>& settingRows();
};

/// A rule's words as the sites are searched for them: blanks trimmed and
/// every run of blanks made one. Empty for words that are only blanks.
std::string scrapeKeyword(std::string_view words);

} // namespace tessaro::server
