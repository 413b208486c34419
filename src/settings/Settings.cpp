#include "settings/Settings.h"

#include "platform/DataDirectory.h"
#include "settings/EmbeddedServiceAddress.h"
#include "settings/IniDocument.h"
#include "util/text/AsciiText.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace tessaro::settings {

namespace {

struct SettingDefault {
    std::string_view key;
    std::string_view value;
    // The scheme a bare host of this setting is reached over; empty for a
    // setting that is no host.
    std::string_view scheme;
};

// Defaults marked "unchecked" are the best public knowledge at the time of
// writing and could not be confirmed from here; Settings.ini overrides them.
constexpr std::array<SettingDefault, 29> Defaults{{
    // A standalone Tessaro service is configured here; these reserved names fail
    // fast until Settings.ini gives the real addresses.
    {"ServiceHost", "https://service.tessaro.invalid", "https"},   // placeholder
    {"BackupHost", "https://backup.tessaro.invalid", "https"},     // placeholder
    {"FeedbackHost", "https://feedback.tessaro.invalid", "https"}, // placeholder
    {"BackupUploadPort", "668", ""},
    // The access key the program sends to its service (a secret); empty: the
    // embedded service's own, when it runs.
    {"ServiceAccessKey", "", ""},
    // Push services: 息知 and WxPusher over TLS, 即时达 without.
    {"XizhiBaseAddress", "https://xizhi.qqoq.net", "https"},           // unchecked
    {"JishidaBaseAddress", "http://push.ijingniu.cn", "http"},         // unchecked
    {"WxPusherBaseAddress", "https://wxpusher.zjiecode.com", "https"}, // unchecked
    // The token belongs to the WxPusher application of whoever deploys the
    // program, so there is no usable default.
    {"WxPusherAppToken", "", ""},
    // The subscription code of that application: a picture file; none shows
    // a drawn stand-in.
    {"WxPusherQrPicture", "", ""},
    // Phone pushes: a daily window of local time in which they are held
    // ("23:00-07:00"; empty: none), and how many one push target gets in an
    // hour of the clock; what is held goes out as one digest afterwards.
    {"QuietHours", "", ""},
    {"MaxPushesPerHour", "20", ""},
    // An item a rule alerted is alerted again within this many hours only
    // for a price lower by this percentage (0 hours: every post alerts).
    {"RepeatWindowHours", "72", ""},
    {"RepeatDrop", "5", ""},
    {"HelpDocumentAddress", "https://help.tessaro.invalid/", ""}, // placeholder
    {"SiteDomainStems",
     "白菜哦=baicaio.com,慢慢买=manmanbuy.com,值值值=zhizhizhi.com,聚超值=juchaozhi.c,什么值得买=smzdm",
     ""},                                                                        // unchecked
    {"ShopDomainStems", "taobao.c,jd.c,yangkeduo.c,tmall.c,vip.c,suning.c", ""}, // unchecked
    {"TaobaoItemPageBase", "https://item.taobao.com", "https"},                  // unchecked
    {"ProbeTestLink", "https://go.smzdm.com/", ""}, // placeholder: any redirect link of that site
    // How long the hidden browser waits for a shop address, in milliseconds.
    {"ProbeTimeLimit", "30000", ""},
    {"TlsCaFile", "", ""},
    // The Ed25519 public key (base64) that downloaded updates must be signed
    // with. It belongs to whoever publishes the program's builds; without it
    // no downloaded program is ever started.
    {"UpdatePublicKey", "", ""},
    // Deal sites and the suggestion service; 慢慢买's search is plain http.
    {"ShenmezhidemaiHost", "search.smzdm.com", "https"}, // unchecked
    {"BaicaioHost", "www.baicaio.com", "https"},         // unchecked
    {"MeidebiHost", "www.meidebi.com", "https"},         // unchecked
    {"ManmanbuyHost", "s.manmanbuy.com", "http"},        // unchecked
    {"ZhizhizhiHost", "www.zhizhizhi.com", "https"},     // unchecked
    {"JuchaozhiHost", "www.juchaozhi.cn", "https"},      // unchecked
    {"SuggestionHost", "suggest.taobao.com", "https"},   // unchecked
}};

const SettingDefault* findDefault(std::string_view key)
{
    for (const SettingDefault& entry : Defaults) {
        if (entry.key == key)
            return &entry;
    }
    return nullptr;
}

std::vector<std::string> splitList(std::string_view list)
{
    std::vector<std::string> items;
    while (!list.empty()) {
        auto comma = list.find(',');
        std::string_view item = util::trim(list.substr(0, comma), util::SpaceAndTab);
        if (!item.empty())
            items.emplace_back(item);
        if (comma == std::string_view::npos)
            break;
        list.remove_prefix(comma + 1);
    }
    return items;
}

} // namespace

Settings::Settings()
{
    for (const SettingDefault& entry : Defaults)
        values_.emplace(entry.key, entry.value);
}

std::filesystem::path Settings::settingsFilePath()
{
    if (const char* named = std::getenv("TESSARO_SETTINGS"); named && *named)
        return named;
    return platform::dataDirectory() / "Settings.ini";
}

bool followsEmbeddedService(const Settings& settings)
{
    const std::string set = settings.value("ServiceHost");
    const std::string_view given = util::trim(set, util::SpaceAndTab);
    return given.empty() || given == findDefault("ServiceHost")->value;
}

std::vector<std::string_view> Settings::keys()
{
    std::vector<std::string_view> names;
    for (const SettingDefault& entry : Defaults)
        names.push_back(entry.key);
    return names;
}

Settings Settings::load()
{
    return loadFile(settingsFilePath());
}

Settings Settings::loadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return Settings();
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return parse(text);
}

Settings Settings::parse(std::string_view iniText)
{
    Settings settings;
    IniDocument document = IniDocument::parse(iniText, IniDocument::Encoding::Utf8);
    for (const SettingDefault& entry : Defaults) {
        if (auto value = document.value(SettingsSection, entry.key))
            settings.values_[std::string(entry.key)] = *value;
    }
    return settings;
}

std::string Settings::value(std::string_view key) const
{
    auto it = values_.find(key);
    return it == values_.end() ? std::string() : it->second;
}

SiteAddress Settings::address(std::string_view key) const
{
    const SettingDefault* entry = findDefault(key);
    if (!entry || entry->scheme.empty())
        return {};
    const std::string set = value(key);
    const std::string_view given = util::trim(set, util::SpaceAndTab);
    const bool unset = given.empty();
    if ((unset || given == entry->value) && (key == "ServiceHost" || key == "FeedbackHost")) {
        // Left unset (or at the placeholder), the service this process
        // started (or found running) for its data directory stands in for
        // a standalone one, feedback included.
        if (const std::string embedded = embeddedServiceRoot(); !embedded.empty())
            return SiteAddress::parse(embedded, "http").value_or(SiteAddress{});
    }
    return SiteAddress::parse(unset ? entry->value : std::string_view(set), entry->scheme).value_or(SiteAddress{});
}

std::vector<std::string> Settings::unusableHostSettings() const
{
    std::vector<std::string> unusable;
    for (const SettingDefault& entry : Defaults) {
        if (!entry.scheme.empty() && address(entry.key) == SiteAddress{})
            unusable.emplace_back(entry.key);
    }
    return unusable;
}

int Settings::backupUploadPort() const
{
    return util::parsePort(util::trim(value("BackupUploadPort"), util::SpaceAndTab)).value_or(668);
}

int Settings::probeTimeLimitMs() const
{
    const std::string set = value("ProbeTimeLimit");
    const std::string_view text = util::trim(set, util::SpaceAndTab);
    std::size_t digits = 0;
    const std::int64_t limit = util::leadingDigits(text, &digits);
    if (digits == 0 || digits != text.size() || limit <= 0)
        return 30000;
    // An hour at most: a wait is a user's wait.
    return static_cast<int>(std::min<std::int64_t>(limit, 3'600'000));
}

std::string Settings::siteDomainStem(std::string_view siteName) const
{
    for (const std::string& pair : splitList(value("SiteDomainStems"))) {
        auto equals = pair.find('=');
        if (equals == std::string::npos)
            continue;
        if (util::trim(std::string_view(pair).substr(0, equals), util::SpaceAndTab) == siteName)
            return std::string(util::trim(std::string_view(pair).substr(equals + 1), util::SpaceAndTab));
    }
    return {};
}

std::vector<std::string> Settings::shopDomainStems() const
{
    return splitList(value("ShopDomainStems"));
}

} // namespace tessaro::settings
