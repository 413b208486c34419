// What each push channel puts on the wire, and how its replies are read,
// against loopback copies of the three services.
#include "notify/PushChannels.h"

#include "support/LoopbackServer.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace tessaro::notify::push_channels_test {
namespace {

using test::LoopbackServer;

class PushChannelsTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(service.running()); }

    settings::Settings settings(const std::string& host) const
    {
        return settings::Settings::parse("[Settings]\nXizhiBaseAddress=" + host + "\nJishidaBaseAddress=" + host
                                         + "\nWxPusherBaseAddress=" + host + "\nWxPusherAppToken=AT_token\"x\n");
    }
    settings::Settings settings() const { return settings(service.baseUrl()); }

    LoopbackServer service;
};

TEST_F(PushChannelsTest, XizhiAndJishidaCarryEncodedValuesAndRawKeys)
{
    service.reply("/XZ123.send", 200, "{\"code\":200,\"msg\":\"推送成功\"}", "application/json");
    service.reply("/send", 200, "{\"success\":true}", "application/json");

    const std::string xizhi = pushXizhi(settings(), "XZ123.send", "a b&c 成功", "内容\r\n第二行");
    EXPECT_EQ(service.lastRequest().method, "GET");
    EXPECT_EQ(
        service.lastRequest().target,
        "/XZ123.send?title=a+b%26c+%E6%88%90%E5%8A%9F&content=%E5%86%85%E5%AE%B9%0D%0A%E7%AC%AC%E4%BA%8C%E8%A1%8C");
    EXPECT_EQ(xizhi, "{\"code\":200,\"msg\":\"推送成功\"}");
    EXPECT_TRUE(xizhiAccepted(xizhi));

    const std::string jishida = pushJishida(settings(), "k.E-y_9", "成功绑定推送", "it's (ok)*");
    EXPECT_EQ(service.lastRequest().target,
              "/send?key=k.E-y_9&head=%E6%88%90%E5%8A%9F%E7%BB%91%E5%AE%9A%E6%8E%A8%E9%80%81&body=it's+(ok)*");
    EXPECT_TRUE(jishidaAccepted(jishida));
    EXPECT_FALSE(jishidaAccepted("{\"success\":false}"));
}

// A key that could leave its place in the request (another path, another
// query member, a fragment that drops the rest) or that no service issues is
// never sent: the push service sees no request at all.
TEST_F(PushChannelsTest, ABentKeyReachesNoOne)
{
    service.route(".*", [](const httplib::Request&, httplib::Response& response) {
        response.set_content("{\"code\":200,\"success\":true}", "application/json");
    });
    for (const std::string& key :
         std::vector<std::string>{"K1&head=INJ", "../../../admin/reset?title=PWN#", "..", ".", "", "a/b", "k#",
                                  "k%26head", "key with blank", "键", "k\r\nX-Header: 1", std::string(201, 'k')}) {
        SCOPED_TRACE(key);
        EXPECT_EQ(pushXizhi(settings(), key, "t", "c"), "");
        EXPECT_EQ(pushJishida(settings(), key, "h", "b"), "");
    }
    EXPECT_EQ(service.requestCount(), 0u);
    // The longest key such services issue still goes out.
    EXPECT_TRUE(xizhiAccepted(pushXizhi(settings(), std::string(200, 'k'), "t", "c")));
    EXPECT_EQ(service.requestCount(), 1u);
}

// A uid of another shape than WxPusher's is never sent either: it could
// otherwise carry any text into the message.
TEST_F(PushChannelsTest, ABentUidReachesNoOne)
{
    service.reply("/api/send/message", 200, "创建发送任务成功", "application/json");
    for (const std::string uid : {"", "UID_", "uid_abc", "abc", "UID_a\"],\"x\":[\"", "UID_a b", "UID_键", "UID_a/b",
                                  "UID_a\r\n", "x UID_abc"})
        EXPECT_EQ(pushWxPusher(settings(), uid, "c", "s", ""), "") << uid;
    EXPECT_EQ(pushWxPusher(settings(), "UID_" + std::string(97, 'a'), "c", "s", ""), "");
    EXPECT_EQ(service.requestCount(), 0u);
    EXPECT_EQ(wxPusherOutcome(pushWxPusher(settings(), "UID_" + std::string(96, 'a'), "c", "s", "")),
              WxPusherOutcome::Accepted);
    EXPECT_EQ(service.requestCount(), 1u);
}

// A push service that answers with a redirect to another host does not get
// the push passed on: every channel sends to its configured address only.
TEST_F(PushChannelsTest, ARedirectOfAPushIsNotFollowed)
{
    LoopbackServer elsewhere;
    ASSERT_TRUE(elsewhere.running());
    elsewhere.reply(".*", 200, "{\"code\":200,\"success\":true} 创建发送任务成功", "application/json");
    service.route(".*", [&elsewhere](const httplib::Request&, httplib::Response& response) {
        response.status = 307;
        response.set_header("Location", elsewhere.url("/taken"));
    });
    pushXizhi(settings(), "XZ1.send", "t", "c");
    pushJishida(settings(), "k1", "h", "b");
    pushWxPusher(settings(), "UID_a", "c", "s", "");
    EXPECT_EQ(service.requestCount(), 3u);
    EXPECT_EQ(elsewhere.requestCount(), 0u);
}

TEST_F(PushChannelsTest, WxPusherMessageIsTheFixedLayoutFilledMemberByMember)
{
    std::string body;
    service.route("/api/send/message", [&body](const httplib::Request& request, httplib::Response& response) {
        body = request.body;
        response.set_content("{\"code\":1000,\"data\":[{\"status\":\"创建发送任务成功\"}]}", "application/json");
    });
    // A summary that holds another member's placeholder text and characters
    // that JSON must escape.
    const std::string reply = pushWxPusher(settings(), "UID_abc", "第一行\r\n\"引号\" \\ 目标信息标题",
                                           "目标UID 降价了", "https://u.test/a?b=1&c=2");
    const test::RecordedRequest request = service.lastRequest();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.header("Content-Type"), "application/json");
    EXPECT_EQ(body,
              "{\r\n"
              "  \"appToken\":\"AT_token\\\"x\",\r\n"
              "  \"content\":\"第一行\\r\\n\\\"引号\\\" \\\\ 目标信息标题\",\r\n"
              "  \"summary\":\"目标UID 降价了\",\r\n"
              "  \"contentType\":2,\r\n"
              "  \"uids\":[\r\n"
              "      \"UID_abc\"\r\n"
              "  ],\r\n"
              "  \"url\":\"https://u.test/a?b=1&c=2\", \r\n"
              "  \"verifyPay\":false\r\n"
              "}");
    const nlohmann::json parsed = nlohmann::json::parse(body);
    EXPECT_EQ(parsed["summary"], "目标UID 降价了");
    EXPECT_EQ(parsed["uids"][0], "UID_abc");
    EXPECT_EQ(wxPusherOutcome(reply), WxPusherOutcome::Accepted);

    // A control character other than CR, LF or tab is escaped as well.
    EXPECT_NE(wxPusherMessage("t",
                              std::string("a\x01"
                                          "b"),
                              "", "", "")
                  .find("a\\u0001b"),
              std::string::npos);
}

TEST(PushReplies, BindingOutcomes)
{
    const std::pair<const char*, WxPusherOutcome> cases[] = {
        {"", WxPusherOutcome::Failed},
        {"{\"msg\":\"系统繁忙\"}", WxPusherOutcome::Failed},
        {"创建发送任务成功", WxPusherOutcome::Accepted},
        {"uid不存在", WxPusherOutcome::UnknownUid},
        {"不存在 创建发送任务成功 未订阅应用", WxPusherOutcome::UnknownUid},
        {"创建发送任务成功 未订阅应用", WxPusherOutcome::NotSubscribed},
        {"未订阅应用", WxPusherOutcome::NotSubscribed},
    };
    for (const auto& [reply, outcome] : cases)
        EXPECT_EQ(wxPusherOutcome(reply), outcome) << reply;
    EXPECT_FALSE(xizhiAccepted(""));
    EXPECT_FALSE(jishidaAccepted(""));
}

TEST_F(PushChannelsTest, AServiceThatCannotBeReachedGivesAnEmptyReply)
{
    const settings::Settings closed = settings("http://127.0.0.1:1");
    EXPECT_EQ(pushXizhi(closed, "k", "t", "c"), "");
    EXPECT_EQ(pushJishida(closed, "k", "t", "c"), "");
    EXPECT_EQ(pushWxPusher(closed, "UID_x", "c", "s", ""), "");
}

} // namespace
} // namespace tessaro::notify::push_channels_test
