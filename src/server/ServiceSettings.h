#pragma once

#include "server/ServiceConfig.h"
#include "server/SettingProblem.h"
#include "server/scrape/ScrapeConfig.h"
#include "settings/Settings.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace tessaro::server {

/// Everything the standalone service reads from its settings file: its own
/// keys (ServiceConfig), the scraping's (ScrapeConfig) and the program's
/// (settings::Settings: the deal sites' hosts, the push services, push
/// limits), each value checked, and every key of [Settings] that none of
/// them knows reported. What cannot be used keeps its default.
struct ServiceSettings {
    std::filesystem::path file;
    /// False when the file could not be read: every setting is at its default.
    bool fileRead = false;
    ServiceConfig config;
    ScrapeConfig scraping;
    settings::Settings program;
    /// Unusable values and unknown keys, in file order by part.
    std::vector<SettingProblem> problems;

    static ServiceSettings load(const std::filesystem::path& file);
    static ServiceSettings parse(std::string_view iniText);

    /// Whether the file was read and every key in it is known and usable:
    /// what --check-config accepts and what a reload applies.
    bool clean() const { return fileRead && problems.empty(); }
    /// What is wrong, one line each: the missing file, then the problems.
    std::vector<std::string> complaints() const;

    /// Every key the service knows, for the operator's help: the service's
    /// and the scraping's with their meanings.
    static std::string describeKeys();
};

} // namespace tessaro::server
