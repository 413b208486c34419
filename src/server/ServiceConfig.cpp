#include "server/ServiceConfig.h"

#include "settings/IniDocument.h"
#include "settings/Settings.h"

#include <charconv>
#include <fstream>
#include <iterator>
#include <optional>

namespace tessaro::server {

namespace {

constexpr std::array<std::string_view, 3> PlatformNames = {"Taobao", "Jd", "Other"};

template <typename Number>
void readNumber(const settings::IniDocument& ini, std::string_view key, Number& target, Number lowest)
{
    const std::optional<std::string> text = ini.value(settings::SettingsSection, key);
    if (!text)
        return;
    Number value{};
    const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), value);
    if (error == std::errc() && end == text->data() + text->size() && value >= lowest)
        target = value;
}

} // namespace

ServiceConfig ServiceConfig::loadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return ServiceConfig();
    return parse(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
}

ServiceConfig ServiceConfig::parse(std::string_view iniText)
{
    const settings::IniDocument ini = settings::IniDocument::parse(iniText, settings::IniDocument::Encoding::Utf8);
    ServiceConfig config;
    config.publicAddress = ini.value(settings::SettingsSection, "ServicePublicAddress").value_or("");
    while (config.publicAddress.ends_with('/'))
        config.publicAddress.pop_back();
    for (std::size_t i = 0; i < PlatformNames.size(); ++i) {
        config.conversionTemplates[i] =
            ini.value(settings::SettingsSection, "ConversionTemplate" + std::string(PlatformNames[i])).value_or("");
        config.conversionPasswords[i] =
            ini.value(settings::SettingsSection, "ConversionPassword" + std::string(PlatformNames[i])).value_or("");
    }
    readNumber(ini, "MaxBodyBytes", config.maxBodyBytes, std::size_t{1024});
    readNumber(ini, "MaxFieldBytes", config.maxFieldBytes, std::size_t{256});
    readNumber(ini, "MaxRuleLineBytes", config.maxRuleLineBytes, std::size_t{256});
    readNumber(ini, "MaxRulesPerMachine", config.maxRulesPerMachine, 1);
    readNumber(ini, "RequestsPerMinute", config.requestsPerMinute, 0);
    readNumber(ini, "ServiceThreads", config.threads, 2);
    readNumber(ini, "KeepAliveSeconds", config.keepAliveSeconds, 0);
    readNumber(ini, "HeaderSeconds", config.headerSeconds, 1);
    readNumber(ini, "BodySeconds", config.bodySeconds, 1);
    readNumber(ini, "WriteSeconds", config.writeSeconds, 1);
    readNumber(ini, "MaxHeaderCount", config.maxHeaderCount, std::size_t{8});
    readNumber(ini, "MaxHeaderBytes", config.maxHeaderBytes, std::size_t{1024});
    readNumber(ini, "MaxConnectionsPerAddress", config.maxConnectionsPerAddress, 0);
    return config;
}

int ServiceConfig::platformIndex(std::string_view code)
{
    if (code == "1")
        return 0;
    if (code == "2")
        return 1;
    if (code == "3")
        return 2;
    return -1;
}

} // namespace tessaro::server
