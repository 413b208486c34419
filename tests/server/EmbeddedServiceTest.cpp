// The service embedded in the program: one owner per data directory, found
// by every other user through the port file.
#include "platform/DataDirectoryLock.h"
#include "server/embed/EmbeddedService.h"
#include "server/embed/PortFile.h"
#include "server/store/SqliteStore.h"
#include "settings/EmbeddedServiceAddress.h"
#include "monitor/DealFeed.h"
#include "client/ServiceClient.h"
#include "support/DealSiteServer.h"
#include "support/ManualClock.h"
#include "support/PushServices.h"
#include "support/SixDealSites.h"
#include "support/TestEnvironment.h"
#include "util/http/HttpClient.h"
#include "util/text/Charset.h"
#include "util/text/UrlCoding.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <variant>

namespace tessaro::test::embedded_service_test {
namespace {

using server::EmbeddedService;

std::unique_ptr<EmbeddedService> startOn(const std::filesystem::path& home,
                                         std::shared_ptr<server::ServiceClock> clock = nullptr)
{
    EmbeddedService::Options options;
    options.dataDirectory = home;
    options.settingsFile = home / "Settings.ini";
    if (clock)
        options.clock = std::move(clock);
    auto started = EmbeddedService::start(options);
    if (auto* failure = std::get_if<std::string>(&started)) {
        ADD_FAILURE() << *failure;
        return nullptr;
    }
    return std::move(std::get<std::unique_ptr<EmbeddedService>>(started));
}

bool healthy(const EmbeddedService& service)
{
    return util::fetchData(service.root() + "/healthz").statusCode == 200;
}

TEST(EmbeddedServiceTest, TheFirstOwnsAndTheNextUsesItsPort)
{
    const std::filesystem::path home = makeTempDir("embedded-owner");
    auto owner = startOn(home);
    ASSERT_TRUE(owner);
    EXPECT_TRUE(owner->ownsService());
    EXPECT_TRUE(healthy(*owner));
    EXPECT_TRUE(std::filesystem::exists(home / "service.db"));
    EXPECT_EQ(server::readPortFile(home), owner->port());
    EXPECT_EQ(std::filesystem::status(server::portFilePath(home)).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

    auto user = startOn(home);
    ASSERT_TRUE(user);
    EXPECT_FALSE(user->ownsService());
    EXPECT_EQ(user->port(), owner->port());
    // A user ending leaves the owner's service and port file alone.
    user.reset();
    EXPECT_EQ(server::readPortFile(home), owner->port());
    EXPECT_TRUE(healthy(*owner));

    owner.reset();
    EXPECT_FALSE(std::filesystem::exists(server::portFilePath(home)));
    auto next = startOn(home);
    ASSERT_TRUE(next);
    EXPECT_TRUE(next->ownsService());
}

// The log names machine ids and rule words: its owner's alone, also a log
// an earlier version left readable by others.
TEST(EmbeddedServiceTest, ItsLogIsPrivate)
{
    const std::filesystem::path home = makeTempDir("embedded-log");
    std::ofstream(home / "service.log") << "an earlier run\n";
    std::filesystem::permissions(home / "service.log",
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_write
                                     | std::filesystem::perms::group_read | std::filesystem::perms::others_read);
    auto owner = startOn(home);
    ASSERT_TRUE(owner);
    EXPECT_EQ(std::filesystem::status(home / "service.log").permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

// The owner makes a key at each start and hands it over in its port file,
// which only this user can read: the program that found the service sends
// it, and a request with another key or none changes nothing.
TEST(EmbeddedServiceTest, ItsKeyReachesTheProgramThroughThePortFileAndNoOtherKeyChangesRules)
{
    const std::filesystem::path home = makeTempDir("embedded-key");
    auto owner = startOn(home);
    ASSERT_TRUE(owner);
    const std::string key = owner->accessKey();
    ASSERT_TRUE(key.starts_with("tsk_")) << key;
    ASSERT_TRUE(server::readPortFileContents(home));
    EXPECT_EQ(server::readPortFileContents(home)->accessKey, key);
    auto user = startOn(home);
    ASSERT_TRUE(user);
    ASSERT_FALSE(user->ownsService());
    EXPECT_EQ(user->accessKey(), key);

    // The program without a ServiceHost follows the service it found and
    // sends that service's key, whatever ServiceAccessKey holds.
    settings::publishEmbeddedService(user->root(), user->accessKey());
    client::ServiceClient program(settings::Settings::parse("[Settings]\n"));
    EXPECT_TRUE(program.shareLocalRules("奶粉<><><><><><>电脑端提醒\r\n"));
    client::ServiceClient configured(settings::Settings::parse("[Settings]\nServiceAccessKey=tsk_standalone\n"));
    EXPECT_TRUE(configured.shareLocalRules("奶粉<><><><><><>电脑端提醒\r\n"));
    settings::abandonEmbeddedService();

    std::string root = owner->root();
    const auto clear = [&](const std::string& authorization) {
        util::DataOptions options{.methodCode = util::Post};
        options.extraHeaders = authorization;
        options.bodyText = "id=" + std::string(client::LocalRulesId) + "&jknr=";
        return util::fetchData(root + "/corvella/scjk.php", options).statusCode;
    };
    EXPECT_EQ(clear(""), 401);
    EXPECT_EQ(clear("Authorization: Bearer tsk_" + std::string(64, '0')), 401);
    EXPECT_EQ(clear("Authorization: Bearer " + key + "0"), 401);
    auto store = server::SqliteStore::open(home / "service.db");
    ASSERT_TRUE(store) << store.error();
    ASSERT_EQ(store.value()->rulesOf(client::LocalRulesId)->size(), 1u);

    // A new start makes a new key; the old one opens nothing.
    user.reset();
    owner.reset();
    auto next = startOn(home);
    ASSERT_TRUE(next);
    root = next->root();
    EXPECT_NE(next->accessKey(), key);
    EXPECT_EQ(clear("Authorization: Bearer " + key), 401);
    EXPECT_EQ(clear("Authorization: Bearer " + next->accessKey()), 200);
    EXPECT_TRUE(store.value()->rulesOf(client::LocalRulesId)->empty());
}

TEST(EmbeddedServiceTest, APortFileLeftByAnEndedOwnerIsReplaced)
{
    const std::filesystem::path home = makeTempDir("embedded-stale");
    ASSERT_TRUE(server::writePortFile(home, 1, ""));
    auto owner = startOn(home);
    ASSERT_TRUE(owner);
    EXPECT_TRUE(owner->ownsService());
    EXPECT_NE(owner->port(), 1);
    EXPECT_EQ(server::readPortFile(home), owner->port());
}

TEST(EmbeddedServiceTest, AnOwnerThatNeverAnswersIsAFailure)
{
    const std::filesystem::path home = makeTempDir("embedded-silent");
    // Another holder of the lock that names a port nobody listens on.
    const auto lock = platform::DataDirectoryLock::tryTake(home, platform::DataDirectoryLock::ServiceRole);
    ASSERT_TRUE(lock);
    ASSERT_TRUE(server::writePortFile(home, 1, ""));
    EmbeddedService::Options options;
    options.dataDirectory = home;
    options.ownerWait = std::chrono::milliseconds(300);
    const auto started = EmbeddedService::start(options);
    ASSERT_TRUE(std::holds_alternative<std::string>(started));
    EXPECT_NE(std::get<std::string>(started).find("does not answer"), std::string::npos);
}

// The owner gathers deals for the words of the program's own monitor list,
// and the first feed after them holds what the sites list; it pushes
// nothing itself, not even for an upload of the same machine's rules, since
// the program's pass pushes for those rules already.
TEST(EmbeddedServiceTest, TheOwnerScrapesTheSharedWordsAndPushesNothingItself)
{
    DealSiteServer sites{util::setExtraCaFile};
    SixDealSites six{sites, {}};
    PushServices pushes;
    ASSERT_TRUE(pushes.running());
    const std::filesystem::path home = makeTempDir("embedded-scrape");
    std::ofstream(home / "Settings.ini") << six.settingsText() << "SiteSpacing=0\n" << pushes.settingsLines();
    // The service's parts run on a clock that moves only when the test moves it.
    const auto clock = std::make_shared<ManualClock>();
    auto owner = startOn(home, clock);
    ASSERT_TRUE(owner);

    const auto upload = [&](std::string_view machine) {
        util::DataOptions options{.methodCode = util::Post};
        options.extraHeaders = "Authorization: Bearer " + owner->accessKey();
        options.bodyText =
            "id=" + std::string(machine) + "&jknr="
            + util::urlEncode(
                "纸尿裤<><><><>什么值得买 白菜哦 没得比 慢慢买 值值值 聚超值<>淘宝 京东 拼多多 天猫超市 其它"
                "<>息知|XZ_EMBEDDED\r\n",
                true, true);
        return util::fetchData(owner->root() + "/corvella/scjk.php", options).statusCode;
    };
    ASSERT_EQ(upload("123451234512345"), 200);
    ASSERT_EQ(upload(client::LocalRulesId), 200);
    const auto feed =
        monitor::DealFeed::fromReply(util::utf8ToText(util::fetchData(owner->root() + "/corvella/hqxsj.php").body));
    ASSERT_TRUE(feed);
    std::size_t matching = 0;
    for (std::size_t i = 0; i < feed->size(); ++i)
        matching += feed->deal(i).title.find("纸尿裤") != std::string::npos ? 1 : 0;
    EXPECT_GT(matching, 0u);

    // A minute on, every part that waits on the clock for its next round (a
    // push monitor among them, were there one) has had its turn: none pushed.
    ASSERT_TRUE(clock->advance(std::chrono::minutes(1)));
    EXPECT_TRUE(pushes.received().empty());
    const std::string metrics = util::utf8ToText(util::fetchData(owner->root() + "/metrics").body);
    EXPECT_NE(metrics.find("\ntessaro_monitor_looks_total 0\n"), std::string::npos) << metrics;
}

TEST(PortFileTest, ReadsOnlyAPort)
{
    const std::filesystem::path home = makeTempDir("port-file");
    EXPECT_FALSE(server::readPortFile(home));
    for (const char* text : {"", "abc\n", "0\n", "65536\n", "123456\n", "12 34\n", "-5\n"}) {
        std::ofstream(server::portFilePath(home)) << text;
        EXPECT_FALSE(server::readPortFile(home)) << text;
    }
    ASSERT_TRUE(server::writePortFile(home, 54321, ""));
    EXPECT_EQ(server::readPortFile(home), 54321);
    EXPECT_EQ(server::readPortFileContents(home)->accessKey, "");
    ASSERT_TRUE(server::writePortFile(home, 54321, "tsk_0a"));
    EXPECT_EQ(server::readPortFileContents(home)->accessKey, "tsk_0a");
}

} // namespace
} // namespace tessaro::test::embedded_service_test
