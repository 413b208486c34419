/*
 * Gathers everything the standalone service reads from one settings text and reports what it
 * cannot use. parse runs the service's and the scraping's row tables, then settings::Settings. It
 * adds checks for the program's host values, four whole-number keys and RepeatDrop, and ends with
 * every [Settings] key that none of them recognises. load wraps parse with the file read and
 * records whether reading succeeded. complaints and describeKeys turn the result and the row
 * tables into text for the operator.
 */
#include "server/ServiceSettings.h"

#include "monitor/ItemRepeats.h"
#include "settings/IniDocument.h"
#include "util/text/AsciiText.h"

#include <array>
#include <fstream>
#include <iterator>

namespace tessaro::server {

namespace {

// The program's settings that hold whole numbers, with the range each is
// used in; the program keeps a default for anything else, and the service
// says so.
struct ProgramNumber {
    std::string_view key;
    std::int64_t lowest;
    std::int64_t highest;
};
// These are checked here only for reporting, since settings::Settings reads these values itself. A
// rejected value just adds a problem that names this range.
constexpr std::array<ProgramNumber, 4> ProgramNumbers{{
    {"MaxPushesPerHour", 0, 1000000},
    {"RepeatWindowHours", 0, 8760},
    {"BackupUploadPort", 1, 65535},
    {"ProbeTimeLimit", 1, 600000},
}};

template <typename Config>
bool hasRow(const std::vector<SettingRow<Config>>& rows, std::string_view key)
{
    for (const SettingRow<Config>& row : rows)
        if (util::equalNoCase(row.key, key))
            return true;
    return false;
}

bool knownKey(std::string_view key)
{
    // Keys match case-insensitively, so "maxbodybytes" counts, against the service's rows, the
    // scraping's rows and the program's key list.
    if (hasRow(ServiceConfig::settingRows(), key) || hasRow(ScrapeConfig::settingRows(), key))
        return true;
    for (const std::string_view name : settings::Settings::keys())
        if (util::equalNoCase(name, key))
            return true;
    return false;
}

template <typename Config>
void describeRows(std::string& text, const std::vector<SettingRow<Config>>& rows)
{
    for (const SettingRow<Config>& row : rows) {
        text += "  " + std::string(row.key);
        // Names are padded to column 24. "MaxBodyBytes" (12 characters) gets 10 spaces after its
        // two-space indent, while "MaxPushesPerTargetPerHour" (25) puts its meaning on the next
        // line, indented 24.
        text += row.key.size() < 22 ? std::string(22 - row.key.size(), ' ') : std::string("\n" + std::string(24, ' '));
        text += std::string(row.meaning) + "\n";
    }
}

} // namespace

ServiceSettings ServiceSettings::load(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    ServiceSettings loaded;
    if (in) {
        // parse sets fileRead, which is then replaced by whether the read hit a stream error. A
        // file that cannot be opened leaves fileRead false, with every part at its default.
        loaded = parse(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
        loaded.fileRead = !in.bad();
    }
    loaded.file = file;
    return loaded;
}

ServiceSettings ServiceSettings::parse(std::string_view iniText)
{
    ServiceSettings loaded;
    loaded.fileRead = true;
    loaded.config = ServiceConfig::parse(iniText, &loaded.problems);
    loaded.scraping = ScrapeConfig::parse(iniText, &loaded.problems);
    loaded.program = settings::Settings::parse(iniText);

    const settings::IniDocument ini = settings::IniDocument::parse(iniText, settings::IniDocument::Encoding::Utf8);
    for (const std::string& key : loaded.program.unusableHostSettings())
        loaded.problems.push_back({key, loaded.program.value(key), "not a host or scheme://host[:port]"});
    for (const ProgramNumber& number : ProgramNumbers) {
        const std::optional<std::string> value = ini.value(settings::SettingsSection, number.key);
        if (value && !wholeNumberIn(*value, number.lowest, number.highest))
            loaded.problems.push_back({std::string(number.key), *value,
                                       "not a whole number from " + std::to_string(number.lowest) + " to "
                                           + std::to_string(number.highest)});
    }
    if (const std::optional<std::string> drop = ini.value(settings::SettingsSection, "RepeatDrop");
        drop && !monitor::RepeatLimits::readDrop(*drop))
        loaded.problems.push_back({"RepeatDrop", *drop, "not a percentage from 0 to 100"});
    // Unknown keys get an empty value, so describe prints only "KEY: unknown setting" and never
    // repeats the value.
    for (const auto& [key, value] : ini.entries(settings::SettingsSection))
        if (!knownKey(key))
            loaded.problems.push_back({key, "", "unknown setting"});
    return loaded;
}

std::vector<std::string> ServiceSettings::complaints() const
{
    std::vector<std::string> lines;
    if (!fileRead)
        lines.push_back("settings file " + file.string() + " cannot be read; every setting is at its default");
    for (const SettingProblem& problem : problems)
        lines.push_back(problem.describe());
    return lines;
}

std::string ServiceSettings::describeKeys()
{
    std::string text;
    describeRows(text, ServiceConfig::settingRows());
    describeRows(text, ScrapeConfig::settingRows());
    return text;
}

} // namespace tessaro::server
