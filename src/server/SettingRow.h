#pragma once

#include "server/SettingProblem.h"
#include "settings/IniDocument.h"
#include "settings/Settings.h"

#include <charconv>
#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessaro::server {

/// One key of Settings.ini that a part of the service reads into its
/// configuration `Config`: its name, a line for the operator's help, and how
/// its value is read. Each part keeps one table of these rows, so every key
/// is read, checked, listed and documented in one place.
template <typename Config>
struct SettingRow {
    std::string_view key;
    std::string_view meaning;
    /// Reads `value` (as written, blanks trimmed) into `config`: empty text
    /// when it was taken, else why not (and `config` keeps its default).
    std::function<std::string(std::string_view value, Config& config)> read;
};

/// A whole number from `lowest` to `highest`, or nothing; also nothing for
/// signs, blanks, fractions or digits past the type's range.
template <typename Number>
std::optional<Number> wholeNumberIn(std::string_view text, Number lowest, Number highest)
{
    Number value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || value < lowest || value > highest)
        return std::nullopt;
    return value;
}

/// A finite decimal number from `lowest` to `highest`, or nothing.
inline std::optional<double> decimalIn(std::string_view text, double lowest, double highest)
{
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)
        || value < lowest || value > highest)
        return std::nullopt;
    return value;
}

/// A row reader that keeps a whole number from `lowest` to `highest` in
/// `member`.
template <typename Config, typename Number>
auto wholeNumberSetting(Number Config::*member, Number lowest, Number highest)
{
    return [member, lowest, highest](std::string_view text, Config& config) -> std::string {
        const std::optional<Number> value = wholeNumberIn(text, lowest, highest);
        if (!value)
            return "not a whole number from " + std::to_string(lowest) + " to " + std::to_string(highest);
        config.*member = *value;
        return {};
    };
}

/// A row reader that keeps the text as it is in `member`.
template <typename Config>
auto textSetting(std::string Config::*member)
{
    return [member](std::string_view text, Config& config) -> std::string {
        config.*member = std::string(text);
        return {};
    };
}

/// Reads every row's key from the [Settings] section of `ini` into `config`;
/// each value that cannot be used is added to `problems` and leaves its
/// default.
template <typename Config>
void readSettingRows(const settings::IniDocument& ini, const std::vector<SettingRow<Config>>& rows, Config& config,
                     std::vector<SettingProblem>& problems)
{
    for (const SettingRow<Config>& row : rows) {
        const std::optional<std::string> value = ini.value(settings::SettingsSection, row.key);
        if (!value)
            continue;
        if (std::string why = row.read(*value, config); !why.empty())
            problems.push_back({std::string(row.key), *value, std::move(why)});
    }
}

} // namespace tessaro::server
