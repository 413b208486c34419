/*
 * Reads the scrape settings from INI text: the two durations through the row table and
 * readSettingRows, then FeedKeywords, split by hand into a list of normalised, distinct keywords.
 * durationSetting builds a reader that turns a decimal in one unit into milliseconds on the member
 * it is given; scrapeKeyword gives the blank-normalised form keywords are compared in.
 */
#include "server/scrape/ScrapeConfig.h"

#include "settings/IniDocument.h"
#include "settings/Settings.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <iterator>
#include <optional>

namespace tessaro::server {

namespace {

// A row reader of a duration written as a decimal number of a unit.
auto durationSetting(std::chrono::milliseconds ScrapeConfig::*member, double millisecondsPerUnit, double highest)
{
    // Returns the problem text, or an empty string when the value is taken. Example:
    // KeywordInterval "2.5" is 2.5 × 60000 = 150000 ms; llround rounds to the nearest millisecond.
    return [member, millisecondsPerUnit, highest](std::string_view text, ScrapeConfig& config) -> std::string {
        const std::optional<double> value = decimalIn(text, 0, highest);
        if (!value)
            return "not a number from 0 to " + std::to_string(static_cast<long long>(highest));
        config.*member =
            std::chrono::milliseconds(static_cast<std::int64_t>(std::llround(*value * millisecondsPerUnit)));
        return {};
    };
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

} // namespace

std::string scrapeKeyword(std::string_view words)
{
    std::string keyword;
    // Leading blanks are dropped, a run of blanks becomes one space and trailing blanks are never
    // written, since a space is added only before the next non-blank: "  rtx \t 4090 " becomes
    // "rtx 4090".
    bool pendingBlank = false;
    for (const char c : words) {
        if (isBlank(c)) {
            pendingBlank = !keyword.empty();
            continue;
        }
        if (pendingBlank)
            keyword += ' ';
        pendingBlank = false;
        keyword += c;
    }
    return keyword;
}

ScrapeConfig ScrapeConfig::loadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened gives the defaults, with no problem reported.
    if (!in)
        return ScrapeConfig();
    return parse(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
}

const std::vector<SettingRow<ScrapeConfig>>& ScrapeConfig::settingRows()
{
    static const std::vector<SettingRow<ScrapeConfig>> rows = {
        {"SiteSpacing", "the least time between two requests to one deal site, in seconds (0 to 86400; 5)",
         durationSetting(&ScrapeConfig::siteSpacing, 1000.0, 86400)},
        {"KeywordInterval", "how often each word is scraped again, in minutes (0 to 525600; 5)",
         durationSetting(&ScrapeConfig::keywordInterval, 60'000.0, 525600)},
        // Read below: a list, and any text is one.
        {"FeedKeywords", "words scraped besides those of the uploaded rules, separated by | or ,",
         [](std::string_view, ScrapeConfig&) { return std::string(); }},
    };
    return rows;
}

ScrapeConfig ScrapeConfig::parse(std::string_view iniText, std::vector<SettingProblem>* problems)
{
    const settings::IniDocument ini = settings::IniDocument::parse(iniText, settings::IniDocument::Encoding::Utf8);
    ScrapeConfig config;
    std::vector<SettingProblem> found;
    readSettingRows(ini, settingRows(), config, found);
    if (problems)
        problems->insert(problems->end(), found.begin(), found.end());

    // With no FeedKeywords key the list stays empty.
    const std::string list = ini.value(settings::SettingsSection, "FeedKeywords").value_or("");
    constexpr std::string_view FullWidthComma = "，";
    std::string piece;
    // Each piece is normalised; empty pieces and ones equal to a keyword already kept are dropped,
    // so the order of first appearance holds. Example: "ps5| rtx  4090，ps5,," gives "ps5" and "rtx
    // 4090".
    const auto keep = [&config](std::string_view text) {
        std::string keyword = scrapeKeyword(text);
        if (!keyword.empty()
            && std::find(config.feedKeywords.begin(), config.feedKeywords.end(), keyword) == config.feedKeywords.end())
            config.feedKeywords.push_back(std::move(keyword));
    };
    for (std::size_t i = 0; i < list.size();) {
        if (list[i] == '|' || list[i] == ',') {
            keep(piece);
            piece.clear();
            ++i;
        } else if (std::string_view(list).substr(i).starts_with(FullWidthComma)) {
            keep(piece);
            piece.clear();
            i += FullWidthComma.size();
        } else {
            piece += list[i++];
        }
    }
    // The text after the last separator.
    keep(piece);
    return config;
}

} // namespace tessaro::server
