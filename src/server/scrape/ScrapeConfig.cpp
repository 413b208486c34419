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

// A non-negative number of `unit`, or nothing.
std::optional<std::chrono::milliseconds> readDuration(const settings::IniDocument& ini, std::string_view key,
                                                      double millisecondsPerUnit)
{
    const std::optional<std::string> text = ini.value(settings::SettingsSection, key);
    if (!text)
        return std::nullopt;
    double value = 0;
    const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), value);
    if (error != std::errc() || end != text->data() + text->size() || !std::isfinite(value) || value < 0
        || value > 1e9)
        return std::nullopt;
    return std::chrono::milliseconds(static_cast<std::int64_t>(std::llround(value * millisecondsPerUnit)));
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

} // namespace

std::string scrapeKeyword(std::string_view words)
{
    std::string keyword;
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
    if (!in)
        return ScrapeConfig();
    return parse(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
}

ScrapeConfig ScrapeConfig::parse(std::string_view iniText)
{
    const settings::IniDocument ini = settings::IniDocument::parse(iniText, settings::IniDocument::Encoding::Utf8);
    ScrapeConfig config;
    if (auto spacing = readDuration(ini, "SiteSpacing", 1000.0))
        config.siteSpacing = *spacing;
    if (auto interval = readDuration(ini, "KeywordInterval", 60'000.0))
        config.keywordInterval = *interval;

    const std::string list = ini.value(settings::SettingsSection, "FeedKeywords").value_or("");
    constexpr std::string_view FullWidthComma = "，";
    std::string piece;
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
    keep(piece);
    return config;
}

} // namespace tessaro::server
