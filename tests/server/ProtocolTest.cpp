// The program's own client code against the real service on loopback:
// discovery, the deal feed as the monitoring pass reads it, rule upload, link
// conversion, the update check and feedback, and the operators' endpoints.
#include "RunningService.h"

#include "controls/HeadlessControlState.h"
#include "controls/MainWindowControls.h"
#include "controls/HeadlessUiDispatcher.h"
#include "client/LinkConversion.h"
#include "monitor/DealFeed.h"
#include "monitor/FeedDeal.h"
#include "monitor/MonitorList.h"
#include "monitor/MonitorUpload.h"
#include "server/http/FeedEncoder.h"
#include "client/Feedback.h"
#include "client/ServiceClient.h"
#include "client/UpdateCheck.h"
#include "client/UpdateDescription.h"
#include "util/http/HttpClient.h"
#include "util/text/Charset.h"
#include "util/text/UrlCoding.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>
#include <sodium.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <fstream>
#include <iterator>
#include <thread>

namespace tessaro::server::protocol_test {
namespace {

using Box = controls::HeadlessUiDispatcher::MessageBoxRecord;
using controls::MessageBoxButtons;
using test::RunningService;

// Every member carries text the feed encoding must pass through intact: a fake closing and opening
// json tag, a quote and a backslash, plus, percent, ampersand, angle brackets, CR LF and tab, and
// coupon slots that are empty or hold & and |. For n = 3 the update text is "12-01 08:33".
monitor::FeedDeal deal(int n)
{
    monitor::FeedDeal d;
    d.title = "第" + std::to_string(n) + "件 a+b 100% </json><json>\"\\";
    d.dealLink = "https://deal.example/p/" + std::to_string(n);
    d.priceText = "¥" + std::to_string(n) + ".90 <b>";
    d.shopText = "天猫超市";
    d.siteText = "什么值得买";
    d.directLink = "https://item.example/" + std::to_string(n) + "?a=1&b=</json>";
    d.coupons = {"满200减30|https://coupon.example/" + std::to_string(n), "", "", "券&|x"};
    d.description = "描述\r\n第二行\ttab %41";
    d.updateText = "12-01 08:3" + std::to_string(n % 10);
    d.pictureUrl = "https://img.example/" + std::to_string(n) + ".jpg";
    return d;
}

// The deal as the program sees it after decoding: the update time is the one
// member that keeps the feed's form ("+" for blanks).
monitor::FeedDeal asRead(monitor::FeedDeal d)
{
    // For example, "12-01 08:33" is expected back as "12-01+08:33".
    std::replace(d.updateText.begin(), d.updateText.end(), ' ', '+');
    return d;
}

class ProtocolTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(service.running()); }

    // Fetches with the program's HTTP helper and converts the UTF-8 body to the program's text
    // form, as the monitoring pass does before parsing.
    std::string get(const std::string& address) { return util::utf8ToText(util::fetchData(address).body); }

    RunningService service;
    // Declared after service, so the service is already running when its client settings are read;
    // member order matters here.
    client::ServiceClient client{service.clientSettings()};
    std::ostringstream out;
};

TEST_F(ProtocolTest, DiscoveryNamesTheServiceItself)
{
    // Discovery through the backup host yields three addresses, all under the running service's
    // own root.
    client.discoverService(client::FallbackSet::BackupHost);
    const std::string root = service.root();
    EXPECT_EQ(client.addresses(), (client::ServiceAddresses{root + "/corvella/hqxsj.php", root + "/corvella/zlj.php",
                                                            root + "/corvella/scjk.php"}));

    // With a public address configured, discovery reports that address instead of the loopback
    // listener.
    RunningService published({.publicAddress = "https://deals.example.org"});
    client::ServiceClient other(published.clientSettings());
    other.discoverService(client::FallbackSet::MainHost);
    EXPECT_EQ(other.dealDataAddress(), "https://deals.example.org/corvella/hqxsj.php");
}

TEST_F(ProtocolTest, TheFeedReadsBackAsStoredNewestFirst)
{
    // Deals 1 and 2 share time 1000 and deal 3 is at 2000. The expected order is 3, 2, 1, so
    // within one time the deal stored later comes first.
    ASSERT_TRUE(service.store().addDeals({deal(1), deal(2)}, 1000));
    ASSERT_TRUE(service.store().addDeals({deal(3)}, 2000));
    // Every test here calls markChanged after writing deals and before reading the feed.
    service.server().feed().markChanged();

    client.discoverService(client::FallbackSet::BackupHost);
    // The discovered feed address and the short /hqxsj path must give the same feed.
    for (const std::string& address : {client.dealDataAddress(), service.root() + "/hqxsj"}) {
        const std::optional<monitor::DealFeed> feed = monitor::DealFeed::fromReply(get(address));
        ASSERT_TRUE(feed) << address;
        ASSERT_EQ(feed->size(), 3u);
        EXPECT_EQ(feed->deal(0), asRead(deal(3)));
        EXPECT_EQ(feed->deal(1), asRead(deal(2)));
        EXPECT_EQ(feed->deal(2), asRead(deal(1)));
        // feedTimeText turns the "+" form back into the update text as stored.
        EXPECT_EQ(monitor::feedTimeText(feed->deal(0).updateText), deal(3).updateText);
    }
}

TEST_F(ProtocolTest, TheFeedCarriesTheNewestDealsOnlyAndFollowsTheStore)
{
    std::vector<monitor::FeedDeal> many;
    // All FeedDealLimit + 5 deals share one time. The feed keeps the limit, newest first, so it
    // runs from deal(limit + 4) down to deal(5), and deals 0 to 4 are left out.
    for (int n = 0; n < FeedDealLimit + 5; ++n)
        many.push_back(deal(n));
    ASSERT_TRUE(service.store().addDeals(many, 1000));
    service.server().feed().markChanged();
    const std::string address = service.root() + "/corvella/hqxsj.php";

    std::optional<monitor::DealFeed> feed = monitor::DealFeed::fromReply(get(address));
    ASSERT_TRUE(feed);
    ASSERT_EQ(feed->size(), static_cast<std::size_t>(FeedDealLimit));
    EXPECT_EQ(feed->dealLink(0), deal(FeedDealLimit + 4).dealLink);
    EXPECT_EQ(feed->dealLink(FeedDealLimit - 1), deal(5).dealLink);

    // Unchanged store, unchanged bytes; a new deal is at the top next time.
    EXPECT_EQ(get(address), get(address));
    // Deal 9999 at time 3000 is newer than all the others. It takes the top while the size stays
    // at the limit.
    ASSERT_TRUE(service.store().addDeals({deal(9999)}, 3000));
    service.server().feed().markChanged();
    feed = monitor::DealFeed::fromReply(get(address));
    ASSERT_TRUE(feed);
    EXPECT_EQ(feed->dealLink(0), deal(9999).dealLink);
    EXPECT_EQ(feed->size(), static_cast<std::size_t>(FeedDealLimit));
}

TEST_F(ProtocolTest, AnEmptyStoreServesAnEmptyFeed)
{
    // An empty store still gives a feed the parser accepts, with no deals, rather than a failed
    // parse.
    const std::optional<monitor::DealFeed> feed = monitor::DealFeed::fromReply(get(service.root() + "/hqxsj"));
    ASSERT_TRUE(feed);
    EXPECT_EQ(feed->size(), 0u);
}

TEST_F(ProtocolTest, TheProgramsUploadReplacesItsRules)
{
    controls::HeadlessControlState controls;
    // The machine id holds a blank and an ampersand, so the upload must encode it and the store
    // must key rules by the exact text.
    controls.setText(controls::MachineIdBox, "BFEBFBFF-000906EAWD-123 x&y");
    const auto row = [](std::string words, std::string target, bool active = true) {
        monitor::MonitorEntry entry;
        entry.words = std::move(words);
        entry.minPrice = "10";
        entry.sites = "什么值得买 白菜哦";
        entry.shops = " 京东";
        entry.pushTarget = std::move(target);
        entry.active = active;
        return entry.toRow();
    };
    controls.appendRow(controls::MonitorReportList, row("奶粉 3段", "即时达|k1"));
    // The inactive row is not uploaded, so three rows give two rules.
    controls.appendRow(controls::MonitorReportList, row("不要", "即时达|k2", false));
    controls.appendRow(controls::MonitorReportList, row("a&b=c+%", "WxPusher|UID_x"));

    controls::HeadlessUiDispatcher ui(out, {});
    EXPECT_EQ(monitor::uploadMonitorList(controls, ui, client), monitor::UploadOutcome::Uploaded);
    EXPECT_EQ(ui.messageBoxes().back(), (Box{std::string(monitor::UploadedMessage), "上传成功：2 条监控"}));
    auto rules = service.store().rulesOf("BFEBFBFF-000906EAWD-123 x&y");
    ASSERT_TRUE(rules);
    ASSERT_EQ(rules->size(), 2u);
    // A stored rule is seven cells joined by "<>": words, an empty cell, the minimum price, an
    // empty cell, sites, shops and the push target.
    EXPECT_EQ(rules->at(0).line(), "奶粉 3段<><>10<><>什么值得买 白菜哦<> 京东<>即时达|k1");
    // &, =, + and % in the words survive form encoding unchanged.
    EXPECT_EQ(rules->at(1).cells[0], "a&b=c+%");
    EXPECT_TRUE(rules->at(1).pushable);

    // Nothing left to upload: the user agrees to clear the service's rules.
    controls::HeadlessControlState empty;
    empty.setText(controls::MachineIdBox, "BFEBFBFF-000906EAWD-123 x&y");
    controls::HeadlessUiDispatcher yes(out, {.answer = controls::MessageBoxAnswer::Yes});
    EXPECT_EQ(monitor::uploadMonitorList(empty, yes, client), monitor::UploadOutcome::Uploaded);
    EXPECT_EQ(yes.messageBoxes().back().title, "已清空云端监控");
    EXPECT_TRUE(service.store().rulesOf("BFEBFBFF-000906EAWD-123 x&y")->empty());
}

TEST_F(ProtocolTest, DesktopRulesAndUnreadableLinesOfAnUpload)
{
    util::DataOptions post{.methodCode = util::Post};
    post.extraHeaders = service.authorization();
    // A raw upload that skips the program's upload code. Lines are split on CR LF; "no rule" has
    // no separators and is counted as unreadable. The first rule's target is not pushable and the
    // second's is.
    post.bodyText =
        "id=m9&jknr=" + util::urlEncode("a<><><><><><>电脑端提醒\r\nno rule\r\nb<><><><><><>息知|k\r\n", true, true);
    const util::DataReply reply = util::fetchData(service.root() + "/tjxx", post);
    EXPECT_EQ(reply.statusCode, 200);
    EXPECT_EQ(monitor::uploadReplyTitle(util::utf8ToText(reply.body)), "上传成功：2 条监控，1 行无法识别，已跳过");
    auto rules = service.store().rulesOf("m9");
    ASSERT_TRUE(rules);
    ASSERT_EQ(rules->size(), 2u);
    EXPECT_FALSE(rules->at(0).pushable);
    EXPECT_TRUE(rules->at(1).pushable);
}

// Rules whose push targets could reach another path, query member or key
// than their own are left out of an upload, named in the reply the program
// shows; the rest are stored. Thirty variants of one key are thirty refusals.
TEST_F(ProtocolTest, BentPushTargetsOfAnUploadAreRefusedByName)
{
    controls::HeadlessControlState controls;
    controls.setText(controls::MachineIdBox, "m-bent");
    const auto row = [](std::string words, std::string target) {
        monitor::MonitorEntry entry;
        entry.words = std::move(words);
        entry.pushTarget = std::move(target);
        return entry.toRow();
    };
    // A path climb with a query and fragment, an extra query member, and a quote that would break
    // out of JSON are all refused by name; only 丁 is stored.
    controls.appendRow(controls::MonitorReportList, row("甲", "息知|../../../admin/reset?title=PWN#"));
    controls.appendRow(controls::MonitorReportList, row("乙", "即时达|K1&head=INJ"));
    controls.appendRow(controls::MonitorReportList, row("丙", "WxPusher|UID_a\",\"x"));
    controls.appendRow(controls::MonitorReportList, row("丁", "即时达|good"));
    controls::HeadlessUiDispatcher ui(out, {});
    EXPECT_EQ(monitor::uploadMonitorList(controls, ui, client), monitor::UploadOutcome::Uploaded);
    EXPECT_EQ(ui.messageBoxes().back().title,
              "上传成功：1 条监控；以下监控的推送目标不是推送服务发放的格式，未上传：“甲”、“乙”、“丙”");
    auto rules = service.store().rulesOf("m-bent");
    ASSERT_TRUE(rules);
    ASSERT_EQ(rules->size(), 1u);
    EXPECT_EQ(rules->at(0).cells[6], "即时达|good");

    std::string text;
    // Thirty rules on one key, each adding a different query member, are thirty refusals. The
    // reply lists names up to 牙膏9 and then gives the total of 30.
    for (int i = 0; i < 30; ++i)
        text += "牙膏" + std::to_string(i) + "<><><><><><>即时达|VICTIM&n=" + std::to_string(i) + "\r\n";
    util::DataOptions post{.methodCode = util::Post};
    post.extraHeaders = service.authorization();
    post.bodyText = "id=m-victim&jknr=" + util::urlEncode(text, true, true);
    const util::DataReply reply = util::fetchData(service.root() + "/tjxx", post);
    EXPECT_EQ(reply.statusCode, 200);
    const std::string title = monitor::uploadReplyTitle(util::utf8ToText(reply.body));
    EXPECT_TRUE(title.starts_with("上传成功：0 条监控；以下监控的推送目标不是推送服务发放的格式，未上传：“牙膏0”"))
        << title;
    EXPECT_TRUE(title.ends_with("“牙膏9”等 30 条")) << title;
    EXPECT_TRUE(service.store().rulesOf("m-victim")->empty());
}

TEST_F(ProtocolTest, ConvertsLinksByDefaultToThemselves)
{
    // With no templates the converted link is the item link itself, with < and > percent-encoded
    // and no password.
    EXPECT_EQ(client::convertDealLink(client, "https://go.example/x", "https://item.jd.com/1.html?a=b&c=<d>", "京东"),
              (client::ConvertedLink{"https://item.jd.com/1.html?a=b&c=%3Cd%3E", ""}));
}

TEST_F(ProtocolTest, ConvertsLinksThroughTheOperatorsTemplates)
{
    ServiceConfig config;
    // The JD shop text uses template slot 1 and the Taobao/Tmall shop text uses password slot 0.
    // In both, {url} becomes the percent-encoded item link, and the link for that shop comes back
    // unchanged.
    config.conversionTemplates[1] = "https://union.example/jump?to={url}&pid=7";
    config.conversionPasswords[0] = "￥{url}￥";
    RunningService templated(config);
    client::ServiceClient other(templated.clientSettings());

    EXPECT_EQ(client::convertDealLink(other, "https://s", "https://item.jd.com/1.html", "京东"),
              (client::ConvertedLink{"https://union.example/jump?to=https%3A%2F%2Fitem.jd.com%2F1.html&pid=7", ""}));
    EXPECT_EQ(client::convertDealLink(other, "https://s", "https://t.example/?id=1", "淘宝|天猫超市"),
              (client::ConvertedLink{"https://t.example/?id=1", "￥https%3A%2F%2Ft.example%2F%3Fid%3D1￥"}));
}

TEST_F(ProtocolTest, TheUpdateCheckReadsTheReleaseManifest)
{
    // Notes hold a literal backslash-n, which the box shows as CR LF. Message is shown first in a
    // box of its own.
    std::ofstream(service.dataDirectory() / "release.ini")
        << "[Release]\nVersion=1.2\nNotes=修复\\n新功能\nAddress=https://dl.example/tessaro.AppImage\n"
           "FileName=tessaro.AppImage\nMessage=维护通知\n";
    controls::HeadlessControlState controls;
    controls.setText(controls::MachineIdBox, "m1");
    // Cancel declines the download, so the check ends after the offer.
    controls::HeadlessUiDispatcher ui(out, {.answer = controls::MessageBoxAnswer::Cancel});
    client::UpdateCheck check(controls, ui, service.clientSettings(),
                              {.appVersion = "1.0", .downloadDirectory = service.dataDirectory()});
    check.checkForUpdate(client::UpdateCheckMode::Menu);
    EXPECT_EQ(ui.messageBoxes(),
              (std::vector<Box>{{"维护通知", "您有新的消息", MessageBoxButtons::Ok},
                                {"修复\r\n新功能", "发现新版本，是否下载？", MessageBoxButtons::OkCancel,
                                 controls::MessageBoxAnswer::Cancel}}));

    // Without a manifest there is nothing newer.
    std::filesystem::remove(service.dataDirectory() / "release.ini");
    controls::HeadlessUiDispatcher again(out, {});
    // With no release.ini the service reports nothing newer than 1.0.
    client::UpdateCheck(controls, again, service.clientSettings(), {.appVersion = "1.0"})
        .checkForUpdate(client::UpdateCheckMode::Menu);
    EXPECT_EQ(again.messageBoxes(), (std::vector<Box>{{"未发现新版本！", "已是最新版", MessageBoxButtons::Ok}}));
}

// A release published as the operator does it: the program in the releases
// folder with its signed description beside it. The program's update check
// takes it from the service, checks it and saves it under its name.
TEST_F(ProtocolTest, APublishedReleaseIsDownloadedAndVerified)
{
    // A fresh Ed25519 key pair. The description names the version, file name and SHA-256 of the
    // program bytes, and a detached signature over the description bytes is saved as .release.sig
    // beside it.
    ASSERT_GE(sodium_init(), 0);
    std::array<unsigned char, crypto_sign_PUBLICKEYBYTES> publicKey{};
    std::array<unsigned char, crypto_sign_SECRETKEYBYTES> secretKey{};
    crypto_sign_keypair(publicKey.data(), secretKey.data());
    const std::string name = "tessaro-1.2.AppImage";
    const std::string program = "#!/bin/sh\necho 1.2\n";
    const std::string description =
        client::updateDescriptionText({.version = "1.2", .fileName = name, .sha256 = client::sha256Hex(program)});
    std::string signature(crypto_sign_BYTES, '\0');
    crypto_sign_detached(reinterpret_cast<unsigned char*>(signature.data()), nullptr,
                         reinterpret_cast<const unsigned char*>(description.data()), description.size(),
                         secretKey.data());
    const std::filesystem::path releases = service.dataDirectory() / "releases";
    std::ofstream(releases / name, std::ios::binary) << program;
    std::ofstream(releases / (name + ".release"), std::ios::binary) << description;
    std::ofstream(releases / (name + ".release.sig"), std::ios::binary) << signature;
    std::ofstream(service.dataDirectory() / "release.ini")
        << "[Release]\nVersion=1.2\nNotes=新功能\nAddress=" << service.root() << "/releases/" << name
        << "\nFileName=" << name << "\n";

    // sodium_base64_encoded_len counts the terminating NUL, so pop_back removes it before the key
    // goes into the settings text.
    std::string key(sodium_base64_encoded_len(publicKey.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(key.data(), key.size(), publicKey.data(), publicKey.size(), sodium_base64_VARIANT_ORIGINAL);
    key.pop_back();
    const settings::Settings settings =
        settings::Settings::parse("[Settings]\nServiceHost=" + service.root() + "\nUpdatePublicKey=" + key + "\n");
    const std::filesystem::path downloads = tessaro::test::makeTempDir("tessaro-downloads");
    controls::HeadlessControlState controls;
    controls::HeadlessUiDispatcher ui(out, {.answer = controls::MessageBoxAnswer::Ok});
    std::vector<std::filesystem::path> started;
    // startProgram records the path and reports success instead of running anything; the Ok answer
    // accepts the download.
    client::UpdateCheck(controls, ui, settings,
                        {.appVersion = "1.0",
                         .downloadDirectory = downloads,
                         .startProgram =
                             [&](const std::filesystem::path& p) {
                                 started.push_back(p);
                                 return true;
                             }})
        .checkForUpdate(client::UpdateCheckMode::Menu);
    EXPECT_EQ(ui.messageBoxes().back(), (Box{"下载完成！", "", MessageBoxButtons::Ok}));
    // The file is saved under its release name in the download folder, started once, and holds
    // exactly the program bytes.
    EXPECT_EQ(started, std::vector<std::filesystem::path>{downloads / name});
    std::ifstream saved(downloads / name, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(saved), {}), program);
}

TEST_F(ProtocolTest, FeedbackIsStoredAndAcknowledged)
{
    controls::HeadlessUiDispatcher ui(out, {.inputText = "价格 a&b 不对"});
    client::sendFeedback(ui, service.clientSettings(), "1.0", "BFEBFBFF-000906EA-00000000-00000000");
    EXPECT_EQ(ui.messageBoxes(), (std::vector<Box>{{"已发送成功，感谢您的反馈", "发送成功", MessageBoxButtons::Ok}}));
    auto feedback = service.store().latestFeedback(5);
    ASSERT_TRUE(feedback);
    ASSERT_EQ(feedback->size(), 1u);
    EXPECT_EQ(feedback->at(0).text, "价格 a&b 不对");
    EXPECT_EQ(feedback->at(0).machineId, "BFEBFBFF-000906EA");
    EXPECT_EQ(feedback->at(0).appVersion, "1.0");
    EXPECT_GT(feedback->at(0).received, 0);
}

TEST_F(ProtocolTest, OperatorsSeeHealthAndMetrics)
{
    EXPECT_EQ(util::fetchData(service.root() + "/healthz").statusCode, 200);
    ASSERT_TRUE(service.store().addDeals({deal(1), deal(2)}, 1));
    service.server().feed().markChanged();
    get(service.root() + "/hqxsj");
    // An unknown path is counted under the endpoint "other" with status 404.
    util::fetchData(service.root() + "/nowhere");

    // A request is counted once its reply has gone out, which the client
    // can see before the service's worker gets to the count.
    const std::string feedCounted = "tessaro_requests_total{endpoint=\"feed\",status=\"200\"} 1\n";
    const std::string missCounted = "tessaro_requests_total{endpoint=\"other\",status=\"404\"} 1\n";
    const auto bothCounted = [&](const std::string& text) {
        return text.find(feedCounted) != std::string::npos && text.find(missCounted) != std::string::npos;
    };
    std::string metrics = get(service.root() + "/metrics");
    // Retries up to 50 times, 100 ms apart (about five seconds), until both counts appear.
    for (int wait = 0; wait < 50 && !bothCounted(metrics); ++wait) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        metrics = get(service.root() + "/metrics");
    }
    EXPECT_NE(metrics.find(feedCounted), std::string::npos) << metrics;
    EXPECT_NE(metrics.find(missCounted), std::string::npos) << metrics;
    // Both deals are stored and both are in the feed.
    EXPECT_NE(metrics.find("\ntessaro_deals_stored 2\n"), std::string::npos);
    EXPECT_NE(metrics.find("\ntessaro_feed_deals 2\n"), std::string::npos);
    EXPECT_NE(metrics.find("# TYPE tessaro_scrapes_total counter\n"), std::string::npos);
    EXPECT_NE(metrics.find("# TYPE tessaro_pushes_total counter\n"), std::string::npos);
    // The build, how long each endpoint took, and the store's size.
    EXPECT_NE(metrics.find("\ntessaro_build_info{version=\""), std::string::npos) << metrics;
    EXPECT_NE(metrics.find("\ntessaro_request_duration_seconds_count{endpoint=\"feed\"} 1\n"), std::string::npos)
        << metrics;
    EXPECT_NE(metrics.find("\ntessaro_request_duration_seconds_bucket{endpoint=\"feed\",le=\"+Inf\"} 1\n"),
              std::string::npos);
    // The store-size gauge must be present and not zero.
    EXPECT_EQ(metrics.find("\ntessaro_store_bytes 0\n"), std::string::npos) << metrics;
    EXPECT_NE(metrics.find("\ntessaro_store_bytes "), std::string::npos) << metrics;
}

TEST(FeedbackBoundsTest, FeedbackIsBoundedPerAddressAndKeptFreeOfControlBytes)
{
    ServiceConfig config;
    // Two feedback messages per client address per day. The third, sent without IMEI or version,
    // is refused with 429.
    config.maxFeedbackPerClientPerDay = 2;
    RunningService service(config);
    ASSERT_TRUE(service.running());
    util::DataOptions keyed;
    keyed.extraHeaders = service.authorization();
    // bbh=1.0%1B puts an ESC byte in the version, which is stored escaped as "1.0\x1B".
    const auto send = [&](const std::string& text) {
        return util::fetchData(service.root() + std::string(client::ServiceEndpoints::feedback)
                                   + "?nr=" + util::urlEncode(text, true, true) + "&IMEI=m1&bbh=1.0%1B",
                               keyed)
            .statusCode;
    };
    // An escape sequence, a bell, a carriage return and a C1 control: kept
    // as visible text; the lines, the tab and the Chinese text stay whole.
    EXPECT_EQ(send("清屏\x1b[2J\a第二\r行\n\t\xc2\x9b"
                   "31m好"),
              200);
    EXPECT_EQ(send("second"), 200);
    const util::DataReply refused =
        util::fetchData(service.root() + std::string(client::ServiceEndpoints::feedback) + "?nr=third", keyed);
    EXPECT_EQ(refused.statusCode, 429);
    const auto kept = service.store().latestFeedback(10);
    ASSERT_TRUE(kept);
    ASSERT_EQ(kept->size(), 2u);
    EXPECT_EQ(kept->at(1).text, "清屏\\x1B[2J\\x07第二\\x0D行\n\t\\u009B31m好");
    EXPECT_EQ(kept->at(1).appVersion, "1.0\\x1B");
    EXPECT_EQ(kept->at(1).client, "127.0.0.1");
}

} // namespace
} // namespace tessaro::server::protocol_test
