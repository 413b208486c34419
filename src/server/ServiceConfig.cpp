/*
 * Builds the one table of the service's own Settings.ini keys and reads an INI text through it
 * into a ServiceConfig. makeRows pairs each key with its help line and a reader. Most readers come
 * from wholeNumberSetting, a few are written here, and six conversion rows are generated per
 * platform. settingRows builds that table once and hands the same vector to every caller. parse
 * runs it over the [Settings] section with readSettingRows, so a key that is absent or rejected
 * leaves the member's default. loadFile is parse over a whole file's bytes, and platformIndex maps
 * a platform code to a slot of the conversion arrays.
 */
#include "server/ServiceConfig.h"

#include "settings/IniDocument.h"
#include "settings/Settings.h"

#include <charconv>
#include <fstream>
#include <iterator>
#include <optional>

namespace tessaro::server {

namespace {

// A public address as discovery repeats it: http or https, a host and an
// optional port, nothing after (no path, query or tag), no blank or control
// byte.
std::string readPublicAddress(std::string_view text, ServiceConfig& config)
{
    std::string address(text);
    while (address.ends_with('/'))
        address.pop_back();
    // Without "://" both the scheme and the rest are empty, so any non-empty text lacking it is
    // rejected below.
    const std::size_t scheme = address.find("://");
    const std::string_view name = scheme == std::string::npos ? "" : std::string_view(address).substr(0, scheme);
    const std::string_view rest = scheme == std::string::npos ? "" : std::string_view(address).substr(scheme + 3);
    bool plain = !rest.empty();
    for (const char c : rest) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte == 0x7f || c == '/' || c == '?' || c == '#' || c == '@' || c == '\\')
            plain = false;
    }
    // Empty text is taken and clears the member, which the header documents as using the
    // listener's own address. Otherwise the scheme must be exactly "http" or "https", compared
    // case-sensitively.
    if (!address.empty() && ((name != "http" && name != "https") || !plain))
        return "not an address http[s]://HOST[:PORT]";
    config.publicAddress = std::move(address);
    return {};
}

// The parsing is left to ProxyTrust::parse, and its explanation becomes the row's complaint. When
// parsing fails, config keeps its previous trustedProxies.
std::string readTrustedProxies(std::string_view text, ServiceConfig& config)
{
    std::string why;
    std::optional<ProxyTrust> trust = ProxyTrust::parse(text, &why);
    if (!trust)
        return why;
    config.trustedProxies = std::move(*trust);
    return {};
}

// Rows are read in this order, so their problems are reported in this order too. The ranges given
// here are what wholeNumberSetting enforces, and the last number in each help line repeats the
// member's default in ServiceConfig.
std::vector<SettingRow<ServiceConfig>> makeRows()
{
    using C = ServiceConfig;
    std::vector<SettingRow<ServiceConfig>> rows = {
        {"ServicePublicAddress", "the address clients reach the service at, http[s]://HOST[:PORT], named by discovery",
         &readPublicAddress},
        {"TrustedProxies", "reverse proxies (addresses, CIDR ranges) whose X-Forwarded-For and -Proto are believed",
         &readTrustedProxies},
        {"MaxBodyBytes", "the largest request body, in bytes (1024 to 1073741824; 1048576)",
         wholeNumberSetting(&C::maxBodyBytes, std::size_t{1024}, std::size_t{1} << 30)},
        {"MaxFieldBytes", "the longest query value or machine id, in bytes (256 to 1048576; 8192)",
         wholeNumberSetting(&C::maxFieldBytes, std::size_t{256}, std::size_t{1} << 20)},
        {"MaxRuleLineBytes", "the longest uploaded rule line, in bytes (256 to 1048576; 4096)",
         wholeNumberSetting(&C::maxRuleLineBytes, std::size_t{256}, std::size_t{1} << 20)},
        {"MaxRulesPerMachine", "the most rules one machine id may upload (1 to 100000; 200)",
         wholeNumberSetting(&C::maxRulesPerMachine, 1, 100000)},
        {"RequestsPerMinute", "requests per client address per minute, 0 for no limit (0 to 1000000; 600)",
         wholeNumberSetting(&C::requestsPerMinute, 0, 1000000)},
        {"MaxPushesPerTargetPerHour", "pushes to one push target per hour, across all machine ids (1 to 100000; 30)",
         wholeNumberSetting(&C::maxPushesPerTargetPerHour, 1, 100000)},
        {"MaxMachinesPerKey", "the most machine ids one access key may upload rules for (1 to 1000000; 20)",
         wholeNumberSetting(&C::maxMachinesPerKey, 1, 1000000)},
        {"MaxWordListBytes", "the longest word list of one uploaded rule, in bytes (16 to 1048576; 512)",
         wholeNumberSetting(&C::maxWordListBytes, std::size_t{16}, std::size_t{1} << 20)},
        {"ReadingNeedsKey",
         "1: reading (discovery, feed, conversion, history, update check) needs an access key too (0 or 1; 0)",
         [](std::string_view text, C& config) -> std::string {
             // Only the exact texts "0" and "1" are taken; "true" or "01" is rejected and the
             // default false stays.
             if (text != "0" && text != "1")
                 return "not 0 or 1";
             config.readingNeedsKey = text == "1";
             return {};
         }},
        {"RetainDealsDays", "days a deal is kept, 0 for ever (0 to 36500; 90)",
         wholeNumberSetting(&C::retainDealsDays, 0, 36500)},
        {"RetainPushesDays", "days a push record is kept, 0 for ever (0 to 36500; 90)",
         wholeNumberSetting(&C::retainPushesDays, 0, 36500)},
        {"RetainPricesDays", "days a price of the history is kept, 0 for ever (0 to 36500; 400)",
         wholeNumberSetting(&C::retainPricesDays, 0, 36500)},
        {"RetainFeedbackDays", "days a feedback message is kept, 0 for ever (0 to 36500; 365)",
         wholeNumberSetting(&C::retainFeedbackDays, 0, 36500)},
        {"MaxFeedbackPerClientPerDay",
         "feedback messages one client address may send a day, 0 for no bound (0 to 1000000; 20)",
         wholeNumberSetting(&C::maxFeedbackPerClientPerDay, 0, 1000000)},
        {"MaxFeedbackMessages", "feedback messages kept in all, 0 for no bound (0 to 100000000; 10000)",
         wholeNumberSetting(&C::maxFeedbackMessages, 0, 100000000)},
        {"MaxQueuedWords", "words the scrape queue holds, 0 for no bound (0 to 10000000; 1000)",
         wholeNumberSetting(&C::maxQueuedWords, 0, 10000000)},
        {"HeaderSeconds", "how long a client has to send its request line and headers (1 to 3600; 5)",
         wholeNumberSetting(&C::headerSeconds, 1, 3600)},
        {"BodySeconds", "how long a client has to send a request body (1 to 86400; 30)",
         wholeNumberSetting(&C::bodySeconds, 1, 86400)},
        {"WriteSeconds", "how long a reply may wait for a client that reads none of it (1 to 86400; 30)",
         wholeNumberSetting(&C::writeSeconds, 1, 86400)},
        {"MaxHeaderCount", "the most header lines of one request (8 to 10000; 100)",
         wholeNumberSetting(&C::maxHeaderCount, std::size_t{8}, std::size_t{10000})},
        {"MaxHeaderBytes", "the most bytes of one request's line and headers (1024 to 1048576; 32768)",
         wholeNumberSetting(&C::maxHeaderBytes, std::size_t{1024}, std::size_t{1} << 20)},
        {"MaxConnectionsPerAddress", "open connections from one client address, 0 for no cap (0 to 100000; 32)",
         wholeNumberSetting(&C::maxConnectionsPerAddress, 0, 100000)},
        {"KeepAliveSeconds", "how long an idle connection is kept open (0 to 3600; 5)",
         wholeNumberSetting(&C::keepAliveSeconds, 0, 3600)},
        {"ServiceThreads", "threads that answer requests (2 to 1024; 64)", wholeNumberSetting(&C::threads, 2, 1024)},
        {"LeaseSeconds", "how long a dead scraper's keyword stays claimed (10 to 86400; 300)",
         wholeNumberSetting(&C::leaseSeconds, 10, 86400)},
    };
    // Platform codes "1" (淘宝 and 天猫), "2" (京东) and "3" (any other shop).
    static const std::array<std::string, 3> platforms = {"Taobao", "Jd", "Other"};
    static const std::array<std::string, 3> shops = {"淘宝 and 天猫", "京东", "other shops"};
    // Rows view their names and meanings: they are kept here.
    static std::array<std::string, 12> texts;
    // Each platform gets four strings. For i = 1 (Jd), texts[4..7] hold "ConversionTemplateJd",
    // its help line, "ConversionPasswordJd" and its help line. They are static because SettingRow
    // keeps only string_views into them, which must stay valid as long as the table does.
    for (std::size_t i = 0; i < platforms.size(); ++i) {
        texts[4 * i] = "ConversionTemplate" + platforms[i];
        texts[4 * i + 1] = "the link conversion template for " + shops[i] + "; {url} is the encoded link";
        texts[4 * i + 2] = "ConversionPassword" + platforms[i];
        texts[4 * i + 3] = "the shop password template for " + shops[i] + " (empty: none)";
        // Each lambda captures its own i, so the Jd rows write slot 1 of conversionTemplates and
        // conversionPasswords, the slot platformIndex("2") returns. Any text, empty included, is
        // taken unchanged.
        rows.push_back({texts[4 * i], texts[4 * i + 1], [i](std::string_view text, C& config) {
                            config.conversionTemplates[i] = std::string(text);
                            return std::string();
                        }});
        rows.push_back({texts[4 * i + 2], texts[4 * i + 3], [i](std::string_view text, C& config) {
                            config.conversionPasswords[i] = std::string(text);
                            return std::string();
                        }});
    }
    return rows;
}

} // namespace

// A function-local static, so makeRows runs once, even if several threads make the first call at
// the same time. Every later call returns the same table, which the static texts in makeRows rely
// on.
const std::vector<SettingRow<ServiceConfig>>& ServiceConfig::settingRows()
{
    static const std::vector<SettingRow<ServiceConfig>> rows = makeRows();
    return rows;
}

ServiceConfig ServiceConfig::loadFile(const std::filesystem::path& path)
{
    // Binary mode hands the bytes to the INI parser as they are. A file that cannot be opened
    // yields the defaults, and no problems come back, since this function has no way to return
    // them.
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return ServiceConfig();
    return parse(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
}

ServiceConfig ServiceConfig::parse(std::string_view iniText, std::vector<SettingProblem>* problems)
{
    const settings::IniDocument ini = settings::IniDocument::parse(iniText, settings::IniDocument::Encoding::Utf8);
    ServiceConfig config;
    std::vector<SettingProblem> found;
    // Only keys present in the section are read. Each rejected value adds one problem and leaves
    // its member at the default member initializer.
    readSettingRows(ini, settingRows(), config, found);
    // Problems are appended, so a caller such as ServiceSettings can collect those of several
    // parts in one vector.
    if (problems)
        problems->insert(problems->end(), found.begin(), found.end());
    return config;
}

// The codes follow the platform order of makeRows: "1" gives 0 (Taobao), "2" gives 1 (Jd), "3"
// gives 2 (Other). Anything else, "0", "4" or empty included, gives -1, which callers must check
// before indexing.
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
