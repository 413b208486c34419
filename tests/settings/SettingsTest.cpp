/*
 * Tests for the Settings reader. They cover the built-in defaults, how a Settings.ini text
 * overrides them key by key, how an unset ServiceHost follows an embedded service that is
 * published while the program runs, the bounds on the probe time limit, and where load() finds its
 * file. ScopedEnv sets an environment variable for the length of one test, so the file location
 * can be steered through TESSARO_HOME and TESSARO_SETTINGS and put back afterwards.
 */
#include "settings/EmbeddedServiceAddress.h"
#include "settings/Settings.h"
#include "support/FileBytes.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>

namespace tessaro::settings::settings_test {
namespace {

namespace fs = std::filesystem;

// Sets an environment variable for one test and restores it after.
class ScopedEnv {
public:
    // Keeps any earlier value before overwriting it, so the destructor can restore it. The third
    // argument 1 makes setenv replace a value that is already set.
    ScopedEnv(const char* name, const std::string& value) : name_(name)
    {
        if (const char* old = std::getenv(name))
            old_ = old;
        ::setenv(name, value.c_str(), 1);
    }
    // Restores the earlier value, or removes the variable if there was none, so later tests see
    // the environment as it was before.
    ~ScopedEnv()
    {
        if (old_)
            ::setenv(name_, old_->c_str(), 1);
        else
            ::unsetenv(name_);
    }
    // Not copyable, since two copies would each restore the variable when destroyed.
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    // Points at the caller's string, so that name must outlive this object; both uses in this file
    // pass literals.
    const char* name_;
    // Empty when the variable was unset at construction.
    std::optional<std::string> old_;
};

TEST(Settings, DefaultsUseEachSitesScheme)
{
    const Settings settings;
    EXPECT_EQ(settings.shenmezhidemaiHost().scheme, "https");
    EXPECT_EQ(settings.manmanbuyHost().scheme, "http");
    EXPECT_EQ(settings.juchaozhiHost().scheme, "https");
    EXPECT_EQ(settings.suggestionHost().scheme, "https");
    EXPECT_EQ(settings.jishidaBaseAddress().scheme, "http");
    EXPECT_EQ(settings.xizhiBaseAddress().scheme, "https");
    EXPECT_EQ(settings.backupUploadPort(), 668);
    EXPECT_EQ(settings.probeTimeLimitMs(), 30000);
    EXPECT_EQ(settings.wxPusherAppToken(), "");
    EXPECT_EQ(settings.tlsCaFile(), "");
    EXPECT_FALSE(settings.serviceHost().host.empty());
    EXPECT_EQ(settings.shopDomainStems().size(), 6u);
    // Each of these five sites has a default domain stem; 没得比 has none, and unknown keys also read
    // as empty.
    for (const char* site : {"白菜哦", "慢慢买", "值值值", "聚超值", "什么值得买"})
        EXPECT_FALSE(settings.siteDomainStem(site).empty()) << site;
    EXPECT_EQ(settings.siteDomainStem("没得比"), "");
    EXPECT_EQ(settings.value("NoSuchKey"), "");
    // address() of a key that holds no host gives an empty SiteAddress rather than failing.
    EXPECT_EQ(settings.address("WxPusherAppToken"), SiteAddress{});
}

TEST(Settings, FileOverridesDefaultsAndSkipsWhatItCannotRead)
{
    // Only the [Settings] section counts, and key names match without regard to case
    // (manmanbuyhost). Blanks around the key and value are trimmed, and CRLF endings are accepted.
    // Malformed, keyless and unknown lines are dropped. Surrounding quotes are removed, list
    // values are split on commas with blank items dropped, and an out-of-range port keeps its
    // default.
    const Settings settings = Settings::parse(
        "; test settings\n"
        "[Other]\n"
        "ServiceHost=http://wrong-section\n"
        "[Settings]\r\n"
        "ServiceHost = http://127.0.0.1:41000\r\n"
        "manmanbuyhost=127.0.0.1:41001\n"
        "BaicaioHost=https://127.0.0.1:41002/\n"
        "MeidebiHost=not a host\n"
        "this line is malformed\n"
        "=no key\n"
        "UnknownKey=ignored\n"
        "WxPusherAppToken=\"AT_secret\"\n"
        "SiteDomainStems=白菜哦=127.0.0.1, 什么值得买 = smzdm\n"
        "ShopDomainStems=taobao.c, ,jd.c\n"
        "BackupUploadPort=70000\n"
        "TlsCaFile=/tmp/ca.pem\n");
    EXPECT_EQ(settings.serviceHost().root(), "http://127.0.0.1:41000");
    // A bare host takes the site's own scheme (plain http for 慢慢买).
    EXPECT_EQ(settings.manmanbuyHost().root(), "http://127.0.0.1:41001");
    // A trailing slash is dropped from the root.
    EXPECT_EQ(settings.baicaioHost().root(), "https://127.0.0.1:41002");
    // An unusable host is never replaced by the default.
    EXPECT_EQ(settings.meidebiHost(), SiteAddress{});
    // Rejected host settings are listed by key name, so a notice can name them.
    EXPECT_EQ(settings.unusableHostSettings(), std::vector<std::string>{"MeidebiHost"});
    EXPECT_EQ(settings.value("UnknownKey"), "");
    EXPECT_EQ(settings.wxPusherAppToken(), "AT_secret");
    EXPECT_EQ(settings.siteDomainStem("白菜哦"), "127.0.0.1");
    EXPECT_EQ(settings.siteDomainStem("什么值得买"), "smzdm");
    EXPECT_EQ(settings.siteDomainStem("慢慢买"), "");
    EXPECT_EQ(settings.shopDomainStems(), (std::vector<std::string>{"taobao.c", "jd.c"}));
    // 70000 is above the largest TCP port, 65535, so the default of 668 stays.
    EXPECT_EQ(settings.backupUploadPort(), 668);
    EXPECT_EQ(settings.tlsCaFile(), "/tmp/ca.pem");
    // Keys the file does not set keep their defaults.
    EXPECT_EQ(settings.suggestionHost(), Settings().suggestionHost());
}

// The service a process runs for its data directory stands in for
// ServiceHost and FeedbackHost only where the file leaves them unset.
TEST(Settings, UnsetServiceHostFollowsTheEmbeddedService)
{
    // A value of only blanks counts as unset, the same as a missing key.
    const Settings unset = Settings::parse("[Settings]\nServiceHost=  \n");
    const Settings set = Settings::parse("[Settings]\nServiceHost=http://127.0.0.1:41000\n");
    EXPECT_TRUE(followsEmbeddedService(unset));
    EXPECT_TRUE(followsEmbeddedService(Settings()));
    EXPECT_FALSE(followsEmbeddedService(set));

    // From here until an address is published, unset hosts still read their defaults.
    expectEmbeddedService();
    // While the start is under way, the defaults.
    EXPECT_EQ(unset.serviceHost().root(), "https://service.tessaro.invalid");
    publishEmbeddedService("http://127.0.0.1:40001");
    EXPECT_EQ(awaitEmbeddedService(), "http://127.0.0.1:40001");
    // The lookup happens on each call, so a Settings object parsed before publishing now reports
    // the published address.
    EXPECT_EQ(unset.serviceHost().root(), "http://127.0.0.1:40001");
    EXPECT_EQ(unset.feedbackHost().root(), "http://127.0.0.1:40001");
    // BackupHost does not follow the embedded service; only ServiceHost and FeedbackHost do.
    EXPECT_EQ(unset.backupHost().root(), "https://backup.tessaro.invalid");
    EXPECT_EQ(set.serviceHost().root(), "http://127.0.0.1:41000");
    // Abandoning the start returns unset hosts to their defaults, and awaitEmbeddedService then
    // gives an empty string.
    abandonEmbeddedService();
    EXPECT_EQ(unset.serviceHost().root(), "https://service.tessaro.invalid");
    EXPECT_EQ(awaitEmbeddedService(), "");
}

TEST(Settings, ProbeTimeLimitIsAPositiveNumberOfMilliseconds)
{
    // Zero, negative, suffixed or empty values fall back to 30000 ms, and blanks around a number
    // are trimmed. A number too large to fit is capped at 3,600,000 ms (one hour) rather than
    // rejected.
    const std::pair<const char*, int> cases[] = {
        {"500", 500},
        {" 1200 ", 1200},
        {"0", 30000},
        {"-5", 30000},
        {"12s", 30000},
        {"", 30000},
        {"99999999999999999999", 3'600'000},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(Settings::parse(std::string("[Settings]\nProbeTimeLimit=") + text + "\n").probeTimeLimitMs(),
                  expected)
            << text;
}

TEST(Settings, LoadReadsDataDirectoryOrTheNamedFile)
{
    // TESSARO_HOME points the data directory at a fresh temporary folder, so no real settings file
    // is read.
    const fs::path home = test::makeTempDir("tessaro-settings-home");
    ScopedEnv tessaroHome("TESSARO_HOME", home.string());

    // No file: every default.
    EXPECT_EQ(Settings::settingsFilePath(), home / "Settings.ini");
    // A missing file gives every default, not an error.
    EXPECT_EQ(Settings::load().zhizhizhiHost(), Settings().zhizhizhiHost());

    test::writeBytes(home / "Settings.ini", "[Settings]\nZhizhizhiHost=127.0.0.1:5001\n");
    // A bare host takes ZhizhizhiHost's default scheme, https.
    EXPECT_EQ(Settings::load().zhizhizhiHost().root(), "https://127.0.0.1:5001");

    const fs::path other = home / "other.ini";
    test::writeBytes(other, "[Settings]\nZhizhizhiHost=http://127.0.0.1:5002\n");
    // TESSARO_SETTINGS names a file directly and wins over the data-directory Settings.ini, which
    // still exists at this point. The two ScopedEnv objects are destroyed in reverse order, so
    // this variable is restored before TESSARO_HOME.
    ScopedEnv named("TESSARO_SETTINGS", other.string());
    EXPECT_EQ(Settings::settingsFilePath(), other);
    EXPECT_EQ(Settings::load().zhizhizhiHost().root(), "http://127.0.0.1:5002");
}

} // namespace
} // namespace tessaro::settings::settings_test
